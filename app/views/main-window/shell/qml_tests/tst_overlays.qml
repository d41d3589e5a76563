import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing
import Pelk.Tray

// What the shell draws over its content, with the overlay layer, the alerts column and the sheet's
// scrim in its slots, headless under reduce motion: which overlay shows for each overlay and set of
// transfers, where the pill, the list and the tray sit, what their actions run, a click outside
// closing the overlay while the rail stays reachable, the alerts column's frame, and the scrim's
// colour, its closing and the update sheet winning over a sheet.
TestCase {
    id: test
    name: "Overlays"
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
            property int closes: 0
            // What the window's sheet shows: a card with a key of its own.
            property Component card: Component {
                Rectangle {
                    objectName: "card"
                    implicitWidth: 400
                    implicitHeight: 240
                    color: "transparent"
                    property int presses: 0
                    MouseArea { objectName: "cardKey"; x: 20; y: 20; width: 60; height: 30; onClicked: parent.presses++ }
                }
            }
            property Component liveSheet: Component {
                SheetScrim {
                    shellView: s
                    content: s.card
                    onClose: s.closes++
                }
            }
            // A key across the title row, standing in for its islands.
            titleRow: Component {
                MouseArea {
                    objectName: "titleKey"
                    width: 400
                    height: 48
                    property int presses: 0
                    onClicked: presses++
                }
            }
            Environment.reduceMotion: true
            wall: RecordingWall {}
            overlays: Component { OverlayLayer { shellView: s } }
            shell: MainWindowShell {
                state: MainWindowState { id: navigation }
                actions: s.recorder.make(false)
                workspace: ({ id: "w1", name: "Atlas", email: "ana@atlas.example", role: "Owner" })
                accountName: "Ana Ruiz"
            }
        }
    }
    Component { id: otherSheet; Rectangle { objectName: "updateCard"; width: 300; height: 200 } }

    function mw(fields) { return MainWindowValues.item(fields) }
    function pageOf(items) {
        return { drive: { id: "d1", name: "Footage", colour: "cobalt", mounted: true }, trail: [], phase: "loaded",
                 items: items.map(mw), picked: "" }
    }
    readonly property var clips: [{ id: 1, name: "A001.mov", modified: new Date(3000) },
                                  { id: 2, name: "Still.jpg", modified: new Date(2000) }]
    function upload(id) {
        return TrayValues.transfer({ drive: "d1", fileID: id, size: 100, local: 100, owed: 50, flags: 0x10, path: "/Cut" + id + ".mov" })
    }
    // A download halted for room: its row offers to free up space.
    function halted(id) {
        return TrayValues.transfer({ drive: "d1", fileID: id, size: 100, local: 0, flags: 0x20, stop: 3, path: "/Full" + id + ".mov" })
    }
    function make(w, h, transfers) {
        const s = createTemporaryObject(shellOf, test, { width: w, height: h })
        verify(s)
        s.shell.page = pageOf(clips)
        s.shell.drives = [{ id: "d1", name: "Footage", colour: "cobalt", mounted: true },
                          { id: "d2", name: "Archive", colour: "forest", mounted: true }]
        s.shell.transfers = transfers || []
        return s
    }
    function find(s, name) {
        const found = findChild(s, name)
        verify(found, name)
        return found
    }
    function live(s, name) { return find(s, name).live }
    // Whether the loader holds its view (one let go of is deleted later, so findChild may still see it).
    function made(s, name) { return find(s, name).item !== null }
    function frameIn(s, name) {
        const item = find(s, name)
        const at = item.mapToItem(s, 0, 0)
        return { x: at.x, y: at.y, width: item.width, height: item.height }
    }

    function test_which_overlay_shows_data() {
        return [
            { tag: "nothing open, transfers moving", overlay: "", transfers: 1, list: false, tray: false, pill: true },
            { tag: "nothing open, no transfers", overlay: "", transfers: 0, list: false, tray: false, pill: false },
            { tag: "the workspace list", overlay: "workspaces", transfers: 1, list: true, tray: false, pill: false },
            { tag: "the tray in place of the pill", overlay: "transfers", transfers: 2, list: false, tray: true, pill: false },
            { tag: "the tray with no transfers left", overlay: "transfers", transfers: 0, list: false, tray: true, pill: false },
            { tag: "the drive menu", overlay: "driveMenu", transfers: 1, list: false, tray: false, pill: false },
        ]
    }
    function test_which_overlay_shows(data) {
        const rows = []
        for (let i = 0; i < data.transfers; ++i) rows.push(upload(i + 1))
        const s = make(1280, 800, rows)
        s.state.overlay = data.overlay
        compare(live(s, "workspaceListFrame"), data.list)
        compare(live(s, "transfersTrayFrame"), data.tray)
        compare(live(s, "transfersPillFrame"), data.pill)
        compare(made(s, "workspaceListLoader"), data.list)
        compare(made(s, "transfersTrayLoader"), data.tray)
        compare(made(s, "transfersPillLoader"), data.pill)
    }

    function test_the_pill_opens_the_tray_and_comes_back_while_transfers_remain() {
        const s = make(1280, 800, [upload(1), upload(2)])
        waitForRendering(Frame.asked(s))
        const pill = find(s, "transfersPill")
        compare(pill.visible, true)
        const at = pill.mapToItem(s, pill.width / 2, pill.height / 2)
        mouseClick(s, at.x, at.y)
        compare(s.state.overlay, "transfers")
        compare(made(s, "transfersPillLoader"), false)
        compare(find(s, "transfersTray").rows.length, 2)
        // The tray's close key brings the pill back.
        find(s, "transfersTray").close()
        compare(s.state.overlay, "")
        verify(find(s, "transfersPill").visible)
        // Once the last transfer ends, nothing stands for them: no pill, no bare capsule.
        s.shell.transfers = []
        compare(made(s, "transfersPillLoader"), false)
        compare(live(s, "transfersPillFrame"), false)
        s.state.overlay = "transfers"
        s.state.overlay = ""
        compare(made(s, "transfersPillLoader"), false)
    }

    function test_the_pill_stands_clear_of_the_inspector_data() {
        return [{ tag: "1280x800", w: 1280, h: 800 }, { tag: "960x600", w: 960, h: 600 }]
    }
    function test_the_pill_stands_clear_of_the_inspector(data) {
        const s = make(data.w, data.h, [upload(1), halted(2)])
        waitForRendering(Frame.asked(s))
        const check = function(trailing) {
            const pill = frameIn(s, "transfersPillFrame")
            compare(pill.height, 40)
            compare(pill.y, data.h - 16 - 40)
            // Centred between the rail and the trailing inset.
            fuzzyCompare(pill.x + pill.width / 2, (104 + data.w - trailing) / 2, 0.01)
            verify(pill.x + pill.width <= data.w - trailing)
            verify(pill.x >= 104)
        }
        check(16)
        s.state.selection = 2
        s.state.inspector = true
        compare(s.shell.inspectorShown, true)
        check(352)
        const inspector = find(s, "inspectorLayer")
        verify(frameIn(s, "transfersPillFrame").x + frameIn(s, "transfersPillFrame").width <= inspector.x - 16)
        // With the inspector put away the pill centres across the width again.
        s.state.inspector = false
        check(16)
    }

    function test_the_pill_hides_with_the_rail() {
        const s = make(1280, 800, [upload(1)])
        compare(s.wall.enabled, true)
        s.wall.hidden = true
        compare(find(s, "transfersPillAside").shown, 0)
        compare(find(s, "transfersPill").enabled, false)
        s.wall.hidden = false
        compare(find(s, "transfersPillAside").shown, 1)
    }

    function test_the_workspace_list_hangs_beside_the_rail_and_acts_without_closing() {
        const s = make(1280, 800)
        waitForRendering(Frame.asked(s))
        s.state.overlay = "workspaces"
        const frame = frameIn(s, "workspaceListFrame")
        compare(frame.x, 104)
        compare(frame.y, 80)
        compare(frame.width, 352)
        const list = find(s, "workspaceList")
        compare(list.workspace.name, "Atlas")
        // Its own background keeps a click; the catcher beneath does not see it.
        mouseClick(s, 104 + 176, 80 + 20)
        compare(s.state.overlay, "workspaces")
        list.organization()
        list.invite()
        compare(s.recorder.calls, ["show team general", "invite"])
        compare(s.state.overlay, "workspaces")
        list.close()
        compare(s.state.overlay, "")
    }

    function test_escape_closes_the_list_and_the_tray_data() {
        return [{ tag: "the list", overlay: "workspaces" }, { tag: "the tray", overlay: "transfers" }]
    }
    function test_escape_closes_the_list_and_the_tray(data) {
        const s = make(1280, 800, [upload(1)])
        waitForRendering(Frame.asked(s))
        s.state.overlay = data.overlay
        keyClick(Qt.Key_Escape)
        compare(s.state.overlay, "")
    }

    function test_the_tray_stands_above_the_bottom_edge_and_acts_on_rows() {
        const s = make(1280, 800, [upload(1), halted(9)])
        s.shell.transfersNote = "Waiting for the network"
        waitForRendering(Frame.asked(s))
        s.state.overlay = "transfers"
        const frame = frameIn(s, "transfersTrayFrame")
        compare(frame.width, 440)
        compare(frame.y + frame.height, 800 - 16)
        fuzzyCompare(frame.x + frame.width / 2, (104 + 1280) / 2, 0.01)
        const tray = find(s, "transfersTray")
        compare(tray.note, "Waiting for the network")
        tray.act(halted(9), "freeUpSpace")
        tray.act(halted(9), "noSuchThing")
        compare(s.recorder.calls, ["transfer /Full9.mov freeUpSpace"])
        compare(s.state.overlay, "transfers")
        // The tray's own header keeps a click.
        mouseClick(s, frame.x + 60, frame.y + 20)
        compare(s.state.overlay, "transfers")
    }

    function test_a_click_outside_closes_and_the_rail_and_title_row_stay_reachable_data() {
        return [{ tag: "the list", overlay: "workspaces" }, { tag: "the tray", overlay: "transfers" },
                { tag: "the drive menu", overlay: "driveMenu" }]
    }
    function test_a_click_outside_closes_and_the_rail_and_title_row_stay_reachable(data) {
        const s = make(1280, 800, [upload(1)])
        waitForRendering(Frame.asked(s))
        s.state.overlay = data.overlay
        // Over the folder, clear of every overlay: only closes.
        mouseClick(s, 900, 300)
        compare(s.state.overlay, "")
        compare(s.recorder.calls, [])
        // A drive of the rail takes its click and the window moves.
        s.state.overlay = data.overlay
        const tile = find(s, "tile-d2")
        const at = tile.mapToItem(s, tile.width / 2, tile.height / 2)
        mouseClick(s, at.x, at.y)
        compare(s.recorder.calls, ["openDrive d2"])
        compare(s.state.overlay, "")
        // The title row takes its click too; what it does with the overlay is its own affair.
        s.state.overlay = data.overlay
        mouseClick(s, 16 + 200, 16 + 24)
        compare(find(s, "titleKey").presses, 1)
        compare(s.state.overlay, data.overlay)
    }

    Component {
        id: alertsOf
        Repeater {
            model: [{ name: "first", w: 2000 }, { name: "second", w: 300 }]
            Rectangle { objectName: modelData.name; implicitWidth: modelData.w; implicitHeight: 44 }
        }
    }
    Component { id: columnOf; AlertColumn { content: alertsOf } }

    function test_alerts_stack_under_the_top_band_at_most_880_wide_data() {
        // The column ends where the content does, 16 from the window's edge with no inspector.
        return [{ tag: "wide window", w: 1280, h: 800, column: 880 },
                { tag: "narrow window", w: 900, h: 600, column: 900 - 104 - 16 }]
    }
    function test_alerts_stack_under_the_top_band_at_most_880_wide(data) {
        const s = make(data.w, data.h)
        s.alerts = columnOf
        waitForRendering(Frame.asked(s))
        const first = frameIn(s, "first")
        const second = frameIn(s, "second")
        compare(first.x, 104)
        compare(first.y, 80)
        compare(first.width, data.column)
        compare(second.x, 104)
        compare(second.y, 80 + 44 + 12)
        compare(second.width, 300)
        // They stay while the islands hide.
        s.wall.hidden = true
        compare(s.shell.islandsShown, 0)
        const column = find(s, "alertsSlot").item
        compare(column.opacity, 1)
        compare(column.visible, true)
    }

    function test_the_scrim_covers_the_window_behind_the_sheet_data() {
        return [{ tag: "light", dark: false, grey: 0.9804 }, { tag: "dark", dark: true, grey: 0.0314 }]
    }
    function test_the_scrim_covers_the_window_behind_the_sheet(data) {
        const s = make(1280, 800)
        s.Environment.appearance = data.dark ? Environment.Dark : Environment.Light
        s.sheet = s.liveSheet
        waitForRendering(Frame.asked(s))
        const scrim = find(s, "scrimColour")
        compare(scrim.width, 1280)
        compare(scrim.height, 800)
        fuzzyCompare(scrim.color.a, 0.72, 0.005)
        fuzzyCompare(scrim.color.r, data.grey, 0.005)
        fuzzyCompare(scrim.color.g, data.grey, 0.005)
        fuzzyCompare(scrim.color.b, data.grey, 0.005)
        const glass = frameIn(s, "sheetGlass")
        compare(glass.width, 400)
        compare(glass.height, 240)
        compare(glass.x, (1280 - 400) / 2)
        compare(glass.y, (800 - 240) / 2)
        compare(find(s, "sheetGlass").Accessible.role, Accessible.Dialog)
        // Everything beneath is blurred, and the islands stay.
        compare(s.blurRadius, 6)
        compare(s.wall.enabled, false)
    }

    function test_a_tap_on_the_scrim_or_escape_closes_the_sheet_but_a_tap_on_it_does_not() {
        const s = make(1280, 800, [upload(1)])
        s.sheet = s.liveSheet
        waitForRendering(Frame.asked(s))
        // On the sheet: its key takes the press, its bare glass keeps the click.
        mouseClick(s, 440 + 50, 280 + 35)
        compare(find(s, "card").presses, 1)
        mouseClick(s, 640, 400)
        compare(s.closes, 0)
        // On the scrim, even over the rail and the pill beneath.
        mouseClick(s, 40, 400)
        compare(s.closes, 1)
        const pill = find(s, "transfersPill").mapToItem(s, 20, 20)
        mouseClick(s, pill.x, pill.y)
        compare(s.closes, 2)
        compare(s.state.overlay, "")
        compare(s.recorder.calls, [])
        keyClick(Qt.Key_Escape)
        compare(s.closes, 3)
    }

    function test_an_update_sheet_wins_over_a_sheet() {
        const s = make(1280, 800)
        s.updateSheet = otherSheet
        s.sheet = s.liveSheet
        waitForRendering(Frame.asked(s))
        compare(find(s, "sheetSlot").item.objectName, "updateCard")
        verify(findChild(s, "sheetScrim") === null)
        keyClick(Qt.Key_Escape)
        compare(s.closes, 0)
        // Once the update sheet closes, the sheet waiting appears.
        s.updateSheet = null
        const slot = find(s, "sheetSlot")
        compare(slot.item.objectName, "sheetScrim")
        compare(slot.item.content, s.card)
    }
}
