import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing

// The shell's layout headless at 1280 x 800 and 960 x 600, under reduce motion so every value is
// where it goes at once: the content's insets and the islands' hiding by presentation, the
// inspector's and the player's places, the rail's height, the pointer's reveal zone, the steering,
// the window buttons, what brings hidden islands back, the inspector's ground beside the player
// and the item actions through the shell.
TestCase {
    id: test
    name: "Shell"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    Component {
        id: shellOf
        Shell {
            id: s
            property RecordingShellActions recorder: RecordingShellActions {}
            property alias state: navigation
            // Something the folder slot draws, to reach the verbs handed down.
            folder: Component {
                Item {
                    objectName: "folderContent"
                    anchors.fill: parent
                    readonly property ItemVerbSet verbs: ViewEnvironment.itemVerbs
                }
            }
            Environment.reduceMotion: true
            wall: RecordingWall {}
            shell: MainWindowShell {
                state: MainWindowState { id: navigation }
                actions: s.recorder.make(false)
                workspace: ({ id: "w1", name: "Atlas", email: "ana@atlas.example", role: "Owner" })
                accountName: "Ana Ruiz"
            }
        }
    }

    // The shell with its own wall scroll watching the folder's scroll view.
    Component {
        id: watchedShellOf
        Shell {
            id: w
            property Flickable flick: null
            folder: Component {
                Flickable {
                    id: folderFlick
                    anchors.fill: parent
                    contentWidth: width
                    contentHeight: 5000
                    Component.onCompleted: {
                        w.flick = folderFlick
                        w.wall.attach(folderFlick)
                    }
                }
            }
            Environment.reduceMotion: true
            shell: MainWindowShell { state: MainWindowState {} }
        }
    }

    function mw(fields) { return MainWindowValues.item(fields) }
    readonly property var clips: [{ id: 1, name: "A001.mov", modified: new Date(3000) },
                                  { id: 2, name: "Still.jpg", modified: new Date(2000) },
                                  { id: 3, name: "A002.mov", modified: new Date(1000) }]
    readonly property var papers: [{ id: 11, name: "Notes.pdf" }, { id: 12, name: "Budget.xlsx" }, { id: 13, name: "Cut.mov" }]
    readonly property var folders: [{ id: 21, name: "Dailies", isFolder: true }, { id: 22, name: "Selects", isFolder: true }]
    function pageOf(items, extra) {
        const page = { drive: { id: "d1", name: "Footage", colour: "cobalt", mounted: true }, trail: [], phase: "loaded",
                       items: items.map(mw), picked: "" }
        for (const key in extra || {}) page[key] = extra[key]
        return page
    }
    function drives(count) {
        const out = []
        for (let i = 0; i < count; ++i) out.push({ id: "d" + (i + 1), name: "Drive " + (i + 1), colour: "cobalt", mounted: true })
        return out
    }
    function make(w, h, page) {
        const s = createTemporaryObject(shellOf, test, { width: w, height: h })
        verify(s)
        s.shell.page = page || pageOf(clips)
        s.shell.drives = drives(2)
        return s
    }
    function find(s, name) {
        const found = findChild(s, name)
        verify(found, name)
        return found
    }
    function sizes() { return [{ tag: "1280x800", w: 1280, h: 800 }, { tag: "960x600", w: 960, h: 600 }] }

    function test_the_content_gives_up_its_leading_inset_only_on_a_hidden_mosaic_data() {
        const rows = []
        const cases = [
            { what: "a mosaic", items: clips, picked: "", hides: true },
            { what: "a mixed folder", items: [clips[0], clips[1], papers[0]], picked: "", hides: true },
            { what: "a list", items: papers, picked: "", hides: false },
            { what: "media picked as a list", items: clips, picked: "list", hides: false },
            { what: "columns", items: clips, picked: "columns", hides: false },
            { what: "an empty folder", items: [], picked: "", hides: false },
            { what: "folders only", items: folders, picked: "", hides: false },
        ]
        for (const size of sizes()) {
            for (const c of cases) rows.push({ tag: c.what + " " + size.tag, w: size.w, h: size.h, items: c.items,
                                               picked: c.picked, hides: c.hides })
        }
        return rows
    }
    function test_the_content_gives_up_its_leading_inset_only_on_a_hidden_mosaic(data) {
        const s = make(data.w, data.h, pageOf(data.items, { picked: data.picked }))
        compare(s.wall.enabled, data.hides)
        compare(s.contentLeading, 104)
        if (data.hides) {
            s.wall.hidden = true
            compare(s.shell.islandsShown, 0)
            compare(s.contentLeading, 0)
            compare(find(s, "titleRow").shown, 0)
            // Going to a list brings the islands back at once, with the full inset.
            s.shell.page = pageOf(papers)
            compare(s.wall.hidden, false)
            compare(s.wall.enabled, false)
            compare(s.contentLeading, 104)
            compare(s.shell.islandsShown, 1)
        } else {
            compare(s.shell.wallActive, false)
            compare(s.contentLeading, 104)
        }
    }

    function test_the_inspector_takes_the_trailing_side_data() { return sizes() }
    function test_the_inspector_takes_the_trailing_side(data) {
        const s = make(data.w, data.h)
        const layer = find(s, "inspectorLayer")
        compare(s.trailingInset, 16)
        compare(layer.visible, false)

        s.state.selection = 2
        s.state.inspector = true
        compare(s.shell.inspectorShown, true)
        compare(s.trailingInset, 352)
        compare(layer.visible, true)
        compare(layer.x, data.w - 336)
        compare(layer.y, 80)
        compare(layer.width, 320)
        verify(layer.height > 0)
        verify(layer.height <= data.h - 96, layer.height)
        const inspector = find(s, "inspector")
        compare(inspector.item.name, "Still.jpg")
        compare(layer.height, Math.min(inspector.implicitHeight, data.h - 96))
        compare(layer.Environment.dark, false)

        // Under the player the inspector stays in its place, dark, and the content keeps 16.
        s.state.cinema = true
        compare(s.trailingInset, 16)
        compare(layer.visible, true)
        compare(layer.x, data.w - 336)
        compare(layer.Environment.dark, true)
        compare(find(s, "cinema").inspector, true)
        s.state.cinema = false

        // A selection that left the page hides it, even with the inspector wanted.
        s.shell.page = pageOf(papers)
        compare(s.state.inspector, true)
        compare(s.shell.inspectorShown, false)
        compare(s.trailingInset, 16)
        compare(layer.visible, false)
        // So does a place.
        s.state.selection = 11
        compare(s.trailingInset, 352)
        s.state.route = "settings"
        compare(s.trailingInset, 16)
        compare(layer.visible, false)
    }

    function test_the_rail_islands_data() { return sizes() }
    function test_the_rail_islands(data) {
        const s = make(data.w, data.h)
        s.shell.drives = drives(30)
        waitForRendering(Frame.asked(s))
        const utility = find(s, "utilityIsland")
        const island = find(s, "drivesIsland")
        verify(utility.height > 0)
        compare(s.shell.utilityHeight, utility.height)
        compare(utility.x, 16)
        compare(utility.y, data.h - 16 - utility.height)
        compare(utility.width, 72)
        compare(island.x, 16)
        compare(island.y, 80)
        // Thirty drives want more than the room left above the utility island.
        verify(find(s, "drives").implicitHeight > data.h)
        compare(island.height, Math.max(72, data.h - 112 - utility.height))
        // A few drives take their own height.
        s.shell.drives = drives(1)
        waitForRendering(Frame.asked(s))
        compare(island.height, find(s, "drives").implicitHeight)
        // A window so short that the room left is under 72 keeps 72.
        s.height = 112 + utility.height + 40
        s.shell.drives = drives(30)
        waitForRendering(Frame.asked(s))
        compare(island.height, 72)
    }

    // Sixteen drives in a window too short for them: the wheel over the rail brings the last
    // drive into view above the utility island, and a click there opens it.
    function test_the_wheel_over_the_rail_reaches_the_last_of_sixteen_drives_data() { return sizes() }
    function test_the_wheel_over_the_rail_reaches_the_last_of_sixteen_drives(data) {
        const s = make(data.w, data.h)
        s.shell.drives = drives(16)
        waitForRendering(Frame.asked(s))
        const island = find(s, "drivesIsland")
        const utility = find(s, "utilityIsland")
        const last = find(s, "tile-d16")
        const bottomOf = () => last.mapToItem(s, 0, last.height).y
        verify(bottomOf() > island.y + island.height, "sixteen drives fit the rail")
        const middle = island.mapToItem(s, island.width / 2, island.height / 2)
        for (let k = 0; k < 30 && bottomOf() > island.y + island.height; ++k) {
            mouseWheel(s, middle.x, middle.y, 0, -120)
            waitForRendering(Frame.asked(s))
        }
        verify(bottomOf() <= island.y + island.height, "the last drive is still out of view")
        verify(bottomOf() < utility.y)
        const at = last.mapToItem(s, last.width / 2, last.height / 2)
        s.recorder.clear()
        mouseClick(s, at.x, at.y)
        compare(s.recorder.calls, ["openDrive d16"])
    }

    function test_the_pointer_in_the_margins_reveals_the_islands() {
        const s = make(1280, 800)
        s.wall.hidden = true
        mouseMove(s, 600, 400)
        compare(s.wall.hidden, true)
        mouseMove(s, 16, 400)
        compare(s.wall.hidden, false)
        compare(s.wall.travel, 0)
        s.wall.hidden = true
        s.wall.travel = 30
        mouseMove(s, 300, 17)
        compare(s.wall.hidden, true)
        mouseMove(s, 300, 16)
        compare(s.wall.hidden, false)
        compare(s.wall.travel, 0)
        s.wall.hidden = true
        s.shell.pointerMoved(16.5, 16.5)
        compare(s.wall.hidden, true)
        s.shell.pointerMoved(16, 16.5)
        compare(s.wall.hidden, false)
    }

    function test_an_island_taking_keyboard_focus_brings_the_islands_back() {
        const s = make(1280, 800)
        waitForRendering(Frame.asked(s))
        // What a control of an island reports as it takes focus (the design system's buttons call
        // it): hidden islands leave their controls disabled, so it is called here as they would.
        const account = find(s, "account")
        const report = account.Environment.islandFocus
        compare(typeof report, "function")
        s.wall.hidden = true
        report(true)
        compare(s.wall.hidden, false)
        // Shown, an island's control takes focus for real and says so.
        s.wall.hidden = true
        s.shell.islands = 1
        account.forceActiveFocus(Qt.TabFocusReason)
        verify(account.activeFocus)
        compare(s.wall.hidden, false)
    }

    function test_the_scroll_position_is_steered_as_the_islands_go_and_come_data() {
        return [
            { tag: "1280 wide", w: 1280, inspector: false, hide: "steer at once 1.088435 80", show: "steer at once 0.918750 80" },
            { tag: "960 wide", w: 960, inspector: false, hide: "steer at once 1.121495 80", show: "steer at once 0.891667 80" },
            { tag: "1280 wide beside the inspector", w: 1280, inspector: true, hide: "steer at once 1.123810 80",
              show: "steer at once 0.889831 80" },
            { tag: "r of 0", w: 104, inspector: false, hide: "", show: "" },
            { tag: "r below 0 beside the inspector", w: 400, inspector: true, hide: "", show: "" },
        ]
    }
    function test_the_scroll_position_is_steered_as_the_islands_go_and_come(data) {
        const s = make(data.w, 800)
        if (data.inspector) {
            s.state.selection = 1
            s.state.inspector = true
        }
        s.wall.hidden = true
        compare(s.wall.steers, data.hide === "" ? [] : [data.hide])
        s.wall.clear()
        s.shell.revealIslands()
        compare(s.wall.hidden, false)
        compare(s.wall.steers, data.show === "" ? [] : [data.show])
        // Off a mosaic the position is left alone.
        s.wall.clear()
        s.shell.page = pageOf(papers)
        s.wall.hidden = true
        s.wall.hidden = false
        compare(s.wall.steers, [])
    }

    function test_the_window_buttons_go_below_half() {
        const s = make(1280, 800)
        for (const c of [[0, true], [0.25, true], [0.49, true], [0.5, false], [0.75, false], [1, false]]) {
            s.shell.islands = c[0]
            compare(s.shell.lightsHidden, c[1], String(c[0]))
            compare(s.islandsFraction, c[0])
        }
        s.shell.islands = undefined
        s.wall.hidden = true
        compare(s.shell.lightsHidden, true)
        compare(find(s, "windowChrome").lightsHidden, true)
    }

    function test_scrolling_the_mosaic_hides_the_islands_and_keeps_the_content_in_place() {
        const s = createTemporaryObject(watchedShellOf, test, { width: 1280, height: 800 })
        verify(s)
        s.shell.page = pageOf(clips)
        verify(s.flick)
        compare(s.wall.enabled, true)
        const chrome = find(s, "windowChrome")
        compare(chrome.lightsHidden, false)
        for (let y = 10; y <= 120; y += 10) s.flick.contentY = y
        compare(s.wall.hidden, false)
        s.flick.contentY = 130
        compare(s.wall.hidden, true)
        compare(s.contentLeading, 0)
        compare(chrome.lightsHidden, true)
        // The mosaic grows by w / r as the rail's width is given to it: the line under the top
        // band stays on the same content, at once under reduce motion.
        fuzzyCompare(s.flick.contentY, 80 + (130 - 80) * 1280 / 1176, 1e-6)
        // Back near the top they come back, and the position is steered the other way.
        const before = s.flick.contentY
        s.flick.contentY = 70
        compare(s.wall.hidden, false)
        compare(s.contentLeading, 104)
        compare(chrome.lightsHidden, false)
        compare(s.flick.contentY, 70)  // above the anchor line nothing moves
        verify(before > 80)
        // Lists never hide them.
        s.shell.page = pageOf(papers)
        compare(s.wall.enabled, false)
        for (let y = 200; y <= 600; y += 10) s.flick.contentY = y
        compare(s.wall.hidden, false)
    }

    // WCAG's contrast of two opaque colours.
    function contrast(a, b) {
        function lit(c) {
            const f = v => v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
            return 0.2126 * f(c.r) + 0.7152 * f(c.g) + 0.0722 * f(c.b)
        }
        const [hi, lo] = [lit(a), lit(b)].sort((x, y) => y - x)
        return (hi + 0.05) / (lo + 0.05)
    }
    function over(top, under) {
        return Qt.rgba(top.r * top.a + under.r * (1 - top.a), top.g * top.a + under.g * (1 - top.a),
                       top.b * top.a + under.b * (1 - top.a), 1)
    }

    // Beside the player the inspector's glass blurs the window's ground, the pitch, whatever the
    // window's appearance; its quietest body texts stand at 4.5 : 1 or more on it.
    function test_the_inspector_beside_the_player_keeps_its_texts_legible_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_the_inspector_beside_the_player_keeps_its_texts_legible(data) {
        const s = make(1280, 800)
        s.Environment.appearance = data.dark ? Environment.Dark : Environment.Light
        s.state.selection = 3
        s.state.inspector = true
        s.state.cinema = true
        const layer = find(s, "inspectorLayer")
        const glass = find(s, "inspectorGlass")
        compare(glass.beneath, find(s, "ground"))
        compare(find(s, "backdrop").shows, "pitch")
        const palette = layer.Environment.palette
        const ground = over(palette.glassFill, palette.drivePitch)
        const inspector = find(s, "inspector")
        for (const name of ["place", "modifiedLabel"]) {
            const text = find(inspector, name)
            verify(contrast(text.color, ground) >= 4.5, name + " at " + contrast(text.color, ground).toFixed(2))
        }
        verify(contrast(find(inspector, "name").color, ground) >= 7)
    }

    // The window makes the clip's player once the player is asked for, after the page has come in.
    Component {
        id: standInPlayerOf
        QtObject {
            property real position: 0
            property real duration: 0
            property var videoOutput: null
            property int plays: 0
            function play() { plays++ }
            function pause() {}
        }
    }
    function test_the_player_starts_the_clip_the_window_hands_it_after_opening() {
        const s = make(1280, 800)
        s.state.selection = 3
        s.state.cinema = true
        const cinema = find(s, "cinema")
        verify(!cinema.playing)
        const player = createTemporaryObject(standInPlayerOf, test)
        s.player = player
        compare(player.plays, 1)
        verify(cinema.playing)
    }

    function test_under_the_player_content_and_chrome_take_no_clicks() {
        const s = make(1280, 800)
        waitForRendering(Frame.asked(s))
        const tile = find(s, "tile-d2")
        const at = tile.mapToItem(s, tile.width / 2, tile.height / 2)
        mouseClick(s, at.x, at.y)
        compare(s.recorder.calls, ["openDrive d2"])
        s.recorder.clear()
        s.state.selection = 3
        s.state.cinema = true
        compare(s.shell.cinemaShown, true)
        const content = find(s, "contentLayer")
        const chrome = find(s, "chromeLayer")
        compare(content.opacity, 0)
        compare(chrome.opacity, 0)
        compare(content.enabled, false)
        compare(chrome.enabled, false)
        // Still laid out.
        compare(tile.width > 0, true)
        compare(find(s, "cinema").item.name, "A002.mov")
        mouseClick(s, at.x, at.y)
        compare(s.recorder.calls, [])
        // The player without a clip on the page is not drawn.
        s.shell.page = pageOf(papers.slice(0, 2))
        compare(s.shell.cinemaShown, false)
    }

    function test_what_comes_over_a_hidden_mosaic_brings_the_islands_back_data() {
        return [{ tag: "an overlay" }, { tag: "a sheet" }, { tag: "the update sheet" }, { tag: "the player" }]
    }
    Component { id: aSheet; Rectangle { width: 200; height: 100 } }
    function test_what_comes_over_a_hidden_mosaic_brings_the_islands_back(data) {
        const s = make(1280, 800)
        compare(s.wall.enabled, true)
        s.wall.hidden = true
        compare(s.shell.islandsShown, 0)
        if (data.tag === "an overlay") s.state.overlay = "transfers"
        else if (data.tag === "a sheet") s.sheet = aSheet
        else if (data.tag === "the update sheet") s.updateSheet = aSheet
        else s.state.cinema = true
        compare(s.wall.enabled, false)
        compare(s.wall.hidden, false)
        compare(s.shell.islandsShown, 1)
        if (data.tag === "an overlay") s.state.overlay = ""
        else if (data.tag === "a sheet") s.sheet = null
        else if (data.tag === "the update sheet") s.updateSheet = null
        else s.state.cinema = false
        compare(s.wall.enabled, true)
        compare(s.wall.hidden, false)
    }

    function test_items_open_and_the_inspector_acts_through_the_shell() {
        const s = make(1280, 800, pageOf(clips.concat(papers)))
        const verbs = find(s, "folderContent").verbs
        verify(verbs)
        verbs.open(mw(papers[0]))
        compare(s.recorder.calls, ["openFile Notes.pdf"])
        compare(s.state.selection, 11)
        verbs.open(mw(clips[2]))
        compare(s.state.cinema, true)
        compare(s.state.selection, 3)
        s.state.cinema = false
        verbs.details(mw(clips[1]))
        compare(s.state.inspector, true)
        compare(s.state.selection, 2)
        verbs.reveal(mw(clips[1]))
        s.shell.inspectorKey("access")
        s.shell.inspectorKey("keep")
        compare(s.recorder.calls, ["openFile Notes.pdf", "reveal Still.jpg", "show drive d1 access", "keepOffline Still.jpg"])
        // The view bar's toggle hides and keeps the selection; shown again with none, it picks the newest clip.
        s.shell.toggleInspector()
        compare(s.state.inspector, false)
        compare(s.state.selection, 2)
        s.state.selection = undefined
        s.shell.toggleInspector()
        compare(s.state.inspector, true)
        compare(s.state.selection, 1)
    }

    // A place's page: how many were made, and what they showed.
    property var panelsMade: []
    Component {
        id: countedPanel
        Rectangle {
            objectName: "panel"
            color: "transparent"
            Component.onCompleted: test.panelsMade = test.panelsMade.concat([parent ? parent.place : "?"])
        }
    }
    Component { id: alertsOf; Column { objectName: "alerts"; Rectangle { width: 2000; height: 40 } } }

    function test_places_alerts_and_sheets_have_their_slots() {
        const s = make(1280, 800)
        s.panel = countedPanel
        s.alerts = alertsOf
        test.panelsMade = []
        compare(find(s, "folderSlot").item !== null, true)
        s.state.route = "team"
        const slot = find(s, "panelSlot")
        compare(find(s, "folderSlot").item, null)
        compare(slot.x, 104)
        // Under the band, and under the 40 of alerts with 12 to spare.
        compare(slot.y, 80 + 40 + 12)
        compare(slot.width, 1280 - 104 - 16)
        compare(slot.height, 800 - 80 - 40 - 12)
        s.state.selection = 1
        s.state.inspector = true
        // A place never shows the inspector, so the panel keeps the edge inset.
        compare(slot.width, 1280 - 104 - 16)
        // Team and settings share one page; the drive's links and its trash each get a new one.
        s.state.route = "settings"
        compare(test.panelsMade, ["team"])
        s.state.route = "links"
        s.state.route = "trash"
        compare(test.panelsMade, ["team", "links", "trash"])
        const alerts = find(s, "alertsSlot")
        compare(alerts.x, 104)
        compare(alerts.y, 80)
        compare(alerts.width, 880)
        s.width = 900
        // The column ends where the content does: the edge inset here, no inspector on a place.
        compare(alerts.width, 900 - 104 - 16)
        // The update sheet is drawn over a sheet set at the same time, everything else blurred.
        s.sheet = aSheet
        const sheetSlot = find(s, "sheetSlot")
        compare(sheetSlot.sourceComponent, aSheet)
        s.updateSheet = countedPanel
        compare(sheetSlot.sourceComponent, countedPanel)
        compare(s.blurRadius, 6)
        s.updateSheet = null
        compare(sheetSlot.sourceComponent, aSheet)
        s.sheet = null
        compare(s.blurRadius, 0)
    }

    function test_a_click_outside_an_open_overlay_only_closes_it() {
        const s = make(1280, 800)
        waitForRendering(Frame.asked(s))
        s.state.overlay = "workspaces"
        mouseClick(s, 700, 400)
        compare(s.state.overlay, "")
        compare(s.recorder.calls, [])
        // The rail stays reachable over the catcher.
        s.state.overlay = "transfers"
        const tile = find(s, "tile-d2")
        const at = tile.mapToItem(s, tile.width / 2, tile.height / 2)
        mouseClick(s, at.x, at.y)
        compare(s.recorder.calls, ["openDrive d2"])
        compare(s.state.overlay, "")
    }

    function test_the_rail_moves_the_window_and_closes_the_overlay() {
        const s = make(1280, 800)
        const drivesIsland = find(s, "drives")
        const utility = find(s, "utility")
        s.state.overlay = "workspaces"
        s.state.route = "trash"
        drivesIsland.openDrive("d2")
        compare(s.state.route, "")
        compare(s.state.overlay, "")
        s.state.overlay = "driveMenu"
        utility.go("settings")
        compare(s.state.route, "settings")
        compare(s.state.overlay, "")
        utility.go("settings")
        compare(s.state.route, "")
        drivesIsland.go("links")
        compare(s.state.route, "links")
        s.state.overlay = "transfers"
        drivesIsland.show({ place: "drive", id: "d2", tab: "danger" })
        compare(s.state.overlay, "")
        utility.invite()
        drivesIsland.newDrive()
        drivesIsland.finder("d1")
        compare(s.recorder.calls, ["openDrive d2", "show drive d2 danger", "invite", "newDrive", "revealDrive d1"])
        // An owner runs the team; a guest is on no team.
        compare(drivesIsland.makesDrives, true)
        compare(utility.onATeam, true)
        s.shell.workspace = { id: "w1", name: "Atlas", email: "", role: "GUEST" }
        compare(drivesIsland.makesDrives, false)
        compare(utility.onATeam, false)
    }

    // The rail draws a drive that is not mounted with the shell's ghost art, a mounted one with its
    // own picture, and without art every drive with its own; the shell also tells every view
    // inside whether the browser is offline.
    function test_the_rail_draws_a_drive_that_is_not_mounted_as_a_ghost_data() {
        const ghost = { dark: "qrc:/pelk-tray/DriveUnmountedDark.svg", light: "qrc:/pelk-tray/DriveUnmountedLight.svg" }
        return [
            { tag: "mounted, art given", mounted: true, ghost: ghost, showing: "image", offline: false },
            { tag: "not mounted, art given", mounted: false, ghost: ghost, showing: "ghost", offline: true },
            { tag: "not mounted, no art", mounted: false, ghost: ({}), showing: "image", offline: false },
        ]
    }
    function test_the_rail_draws_a_drive_that_is_not_mounted_as_a_ghost(data) {
        const s = make(1280, 800)
        s.shell.driveGhost = data.ghost
        s.shell.browserOffline = data.offline
        s.shell.drives = [{ id: "d1", name: "Footage", colour: "cobalt", mounted: data.mounted,
                            image: "qrc:/pelk-tray/DriveUnmountedLight.svg" }]
        waitForRendering(Frame.asked(s))
        const picture = find(find(s, "tile-d1"), "picture")
        compare(picture.showing, data.showing)
        compare(picture.width, 24)
        compare(picture.height, 24)
        compare(find(s, "folderContent").ViewEnvironment.browserOffline, data.offline)
    }
}
