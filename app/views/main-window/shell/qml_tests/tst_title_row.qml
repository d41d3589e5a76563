import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing

// The title row in the shell's slot at 1280 x 800, under reduce motion: the window bar clear of
// the window's buttons, the titles of each place (whole, whether the row is made standing on the
// place or moved to it), the pill's menu by role and what it runs, the pill and the menu button
// opening and closing their overlays, the drive menu only over a page with a drive, hanging 56
// below the bar, a crumb back to browsing first, the utility island's own place toggled, the view
// bar's presses, and the wells behind unseated buttons.
TestCase {
    id: test
    name: "TitleRow"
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
            // Where the window stands as the row is first made (the place a first run lands on).
            property string startRoute: ""
            titleRow: Component { TitleRow { shell: s.shell; defaultsPath: "/nonexistent/defaults.json" } }
            Environment.reduceMotion: true
            wall: RecordingWall {}
            shell: MainWindowShell {
                state: MainWindowState { id: navigation; route: s.startRoute }
                actions: s.recorder.make(false)
                workspace: ({ id: "w1", name: "Atlas", email: "ana@atlas.example", role: "Owner" })
                accountName: "Ana Ruiz"
                trashCount: 3
            }
        }
    }

    // A row alone, for the window buttons' reports the chrome makes only one way.
    Component {
        id: bareRowOf
        Item {
            id: holder
            width: 1248
            height: 48
            property RecordingShellActions recorder: RecordingShellActions {}
            property alias row: theRow
            Environment.reduceMotion: true
            TitleRow {
                id: theRow
                anchors.fill: parent
                shell: MainWindowShell {
                    state: MainWindowState {}
                    actions: holder.recorder.make(false)
                    page: test.pageOf([])
                }
            }
        }
    }

    function mw(fields) { return MainWindowValues.item(fields) }
    readonly property var papers: [{ id: 11, name: "Notes.pdf" }, { id: 12, name: "Budget.xlsx" }]
    function pageOf(trail, noDrive) {
        return { drive: noDrive ? null : { id: "d1", name: "Footage", colour: "cobalt", mounted: true },
                 trail: trail, phase: "loaded", items: papers.map(mw), picked: "" }
    }
    function make(page, route) {
        const s = createTemporaryObject(shellOf, test, { width: 1280, height: 800, startRoute: route || "" })
        verify(s)
        s.shell.page = page || pageOf([{ id: 5, name: "Dailies" }, { id: 6, name: "Day 2" }])
        s.shell.drives = [{ id: "d1", name: "Footage", colour: "cobalt", mounted: true }]
        waitForRendering(Frame.asked(s))
        return s
    }
    function find(within, name) {
        const found = findChild(within, name)
        verify(found, name)
        return found
    }
    function click(s, item) {
        const at = item.mapToItem(s, item.width / 2, item.height / 2)
        mouseClick(s, at.x, at.y)
    }
    function ids(entries) { return entries.map(e => e.id) }
    function entry(entries, id) { return entries.filter(e => e.id === id)[0] }

    function test_the_window_bar_stays_clear_of_the_window_buttons_data() {
        return [{ tag: "no buttons", leading: 0, inset: 16 }, { tag: "just short of 16", leading: 15, inset: 16 },
                { tag: "16", leading: 16, inset: 16 }, { tag: "the standard buttons", leading: 92, inset: 92 },
                { tag: "wider", leading: 130, inset: 130 }]
    }
    function test_the_window_bar_stays_clear_of_the_window_buttons(data) {
        const holder = createTemporaryObject(bareRowOf, test)
        const row = holder.row
        row.titleBar = { leading: data.leading, seated: true, lights: [] }
        const island = find(row, "windowBarIsland")
        const bar = find(row, "windowBar")
        compare(island.height, 48)
        compare(bar.x, data.inset)
        // 16 on its trailing side, the rest the bar's.
        compare(bar.width, island.width - data.inset - 16)
        compare(find(row, "viewBarIsland").height, 48)
        compare(find(row, "viewBarIsland").x + find(row, "viewBarIsland").width, row.width)
    }

    // The view bar's content ends 16 short of the buttons on the window's right: the island, whose
    // edge stands 16 in from the window's, keeps `trailing` after it (12 of its own without them).
    function test_the_view_bar_stays_clear_of_the_buttons_on_the_right_data() {
        return [{ tag: "no buttons there", trailing: 0, inset: 12 }, { tag: "close alone", trailing: 46, inset: 46 },
                { tag: "all three", trailing: 92, inset: 92 }]
    }
    function test_the_view_bar_stays_clear_of_the_buttons_on_the_right(data) {
        const holder = createTemporaryObject(bareRowOf, test)
        const row = holder.row
        row.titleBar = { leading: 0, trailing: data.trailing, seated: true, lights: [] }
        const island = find(row, "viewBarIsland")
        const views = find(row, "viewBar")
        compare(island.x + island.width, row.width)
        compare(views.x, 12)
        compare(island.x + views.x + views.width, row.width - data.inset)
        // The first button on the right, in the row's coordinates (the row stands 16 in).
        if (data.trailing > 0) compare((row.width + 16 - data.trailing) - (island.x + views.x + views.width), 16)
    }

    function test_the_shell_tells_the_row_where_its_buttons_are() {
        const s = make()
        const row = find(s, "titleRowSlot").item
        verify(row)
        compare(row.titleBar.leading, s.titleBar.leading)
        compare(find(s, "windowBar").x, Math.max(s.titleBar.leading, 16))
        compare(row.height, 48)
        // The row spans the window less its 16 insets; the view bar island ends at its trailing edge.
        compare(row.width, 1280 - 32)
        const views = find(s, "viewBarIsland")
        compare(views.mapToItem(s, views.width, 0).x, 1280 - 16)
        verify(find(s, "windowBarIsland").width + 32 + views.width <= row.width)
    }

    function test_the_window_bar_takes_what_its_trail_needs_and_cuts_it_only_when_short_data() {
        return [{ tag: "a wide window", w: 1280, cut: false }, { tag: "a narrow window", w: 760, cut: true }]
    }
    function test_the_window_bar_takes_what_its_trail_needs_and_cuts_it_only_when_short(data) {
        const s = make(pageOf([{ id: 5, name: "Client deliveries" }, { id: 6, name: "Round two" },
                               { id: 7, name: "Colour graded exports" }]))
        s.width = data.w
        waitForRendering(Frame.asked(s))
        const bar = find(s, "windowBar")
        const row = find(s, "titleRowSlot").item
        const island = find(s, "windowBarIsland")
        const views = find(s, "viewBarIsland")
        verify(island.width + 32 + views.width <= row.width + 0.5)
        // Cut: a folder left out for the trail's "…", or a text narrower than its name.
        let cut = false
        for (let i = 0; i < bar.parts.length; ++i) {
            const part = find(bar, "part-" + i)
            const text = part.item.kind === "crumb" || part.item.kind === "title"
            if (part.mode !== "whole" || (text && part.item.width < part.item.naturalWidth - 0.5)) cut = true
        }
        compare(cut, data.cut)
        if (!data.cut) compare(island.width, bar.idealWidth + bar.x + 16)
    }

    function test_each_place_has_its_title_data() {
        return [{ tag: "browsing", route: "", place: "", drivePlace: "" },
                { tag: "links", route: "links", place: "", drivePlace: "Links" },
                { tag: "trash", route: "trash", place: "", drivePlace: "Trash" },
                { tag: "team", route: "team", place: "Team", drivePlace: "" },
                { tag: "settings", route: "settings", place: "Settings", drivePlace: "" },
                { tag: "account", route: "account", place: "Account", drivePlace: "" },
                { tag: "the drive's settings", route: "drive", place: "", drivePlace: "Settings" }]
    }
    function test_each_place_has_its_title(data) {
        // Moved to the place, and made standing there.
        for (const made of [make(), make(undefined, data.route)]) {
            made.state.route = data.route
            titlesOfThePlace(made, data)
        }
    }
    function titlesOfThePlace(s, data) {
        const bar = find(s, "windowBar")
        compare(bar.place, data.place)
        compare(bar.drivePlace, data.drivePlace)
        // What the bar draws after the pill ends in the place's title, or the trail's last folder.
        const shown = bar.parts.filter(p => p.kind === "title").map(p => p.title)
        compare(shown, [data.place || data.drivePlace || "Day 2"])
        // With the window's width to spare every text stands whole, measured as drawn.
        waitForRendering(Frame.asked(s))
        for (let i = 0; i < bar.parts.length; ++i) {
            const part = find(bar, "part-" + i)
            if (part.item.kind !== "crumb" && part.item.kind !== "title") continue
            compare(part.mode, "whole", part.item.title || part.item.text)
            verify(part.item.width >= part.item.naturalWidth, (part.item.title || part.item.text) + " drawn "
                   + part.item.width + " of " + part.item.naturalWidth)
            if (part.item.kind === "title") verify(!part.item.truncated, part.item.text + " is cut")
        }
        // The view switch is lit only while browsing.
        compare(find(s, "viewBar").browsing, data.route === "")
    }

    function test_the_pill_menu_follows_the_role_data() {
        const all = ["list", "people", "general", "-invite", "invite"]
        return [{ tag: "signed out", workspace: null, ids: [] },
                { tag: "guest", role: "guest", ids: ["list"] },
                { tag: "GUEST", role: "GUEST", ids: ["list"] },
                { tag: "member", role: "member", ids: ["list", "people"] },
                { tag: "an unknown role", role: "curator", ids: ["list", "people"] },
                { tag: "owner", role: "Owner", ids: all },
                { tag: "admin", role: "admin", ids: all }]
    }
    function test_the_pill_menu_follows_the_role(data) {
        const s = make()
        s.shell.workspace = data.role !== undefined ? { id: "w1", name: "Atlas", email: "", role: data.role } : null
        compare(ids(find(s, "windowBar").pillMenu), data.ids)
        compare(ids(find(s, "pillMenu").entries), data.ids)
    }

    function test_the_pill_menu_entries_move_the_window_data() {
        return [{ tag: "the list", id: "list", from: "", overlay: "workspaces", calls: [] },
                { tag: "the list over the drive menu", id: "list", from: "driveMenu", overlay: "workspaces", calls: [] },
                { tag: "people", id: "people", from: "workspaces", overlay: "", calls: ["show team people"] },
                { tag: "team settings", id: "general", from: "transfers", overlay: "", calls: ["show team general"] },
                { tag: "invite", id: "invite", from: "driveMenu", overlay: "", calls: ["invite"] }]
    }
    function test_the_pill_menu_entries_move_the_window(data) {
        const s = make()
        s.state.overlay = data.from
        const menu = find(s, "windowBar").pillMenu
        compare(entry(menu, data.id).title, { list: "Workspaces on this device", people: "People", general: "Team settings",
                                              invite: "Invite people\u2026" }[data.id])
        entry(menu, data.id).run()
        compare(s.state.overlay, data.overlay)
        compare(s.state.route, "")
        compare(s.recorder.calls, data.calls)
    }

    function test_the_pill_and_the_menu_button_open_and_close_their_overlays_data() {
        return [{ tag: "the pill from none", press: "pill", from: "", to: "workspaces" },
                { tag: "the pill again", press: "pill", from: "workspaces", to: "" },
                { tag: "the pill over the drive menu", press: "pill", from: "driveMenu", to: "workspaces" },
                { tag: "the pill over the tray", press: "pill", from: "transfers", to: "workspaces" },
                { tag: "the menu button from none", press: "menuButton", from: "", to: "driveMenu" },
                { tag: "the menu button again", press: "menuButton", from: "driveMenu", to: "" },
                { tag: "the menu button over the list", press: "menuButton", from: "workspaces", to: "driveMenu" }]
    }
    function test_the_pill_and_the_menu_button_open_and_close_their_overlays(data) {
        const s = make()
        s.state.overlay = data.from
        waitForRendering(Frame.asked(s))
        click(s, find(find(s, "windowBar"), data.press))
        compare(s.state.overlay, data.to)
        compare(find(s, "pill").selected, data.to === "workspaces")
        compare(find(s, "menuButton").filled, data.to === "driveMenu")
        compare(s.recorder.calls, [])
    }

    function test_the_drive_menu_hangs_only_over_a_page_with_a_drive_data() {
        return [{ tag: "open with a drive", overlay: "driveMenu", noDrive: false, shown: true },
                { tag: "open without a drive", overlay: "driveMenu", noDrive: true, shown: false },
                { tag: "the list open", overlay: "workspaces", noDrive: false, shown: false },
                { tag: "the tray open", overlay: "transfers", noDrive: false, shown: false },
                { tag: "nothing open", overlay: "", noDrive: false, shown: false }]
    }
    function test_the_drive_menu_hangs_only_over_a_page_with_a_drive(data) {
        const s = make(pageOf([], data.noDrive))
        s.state.overlay = data.overlay
        const slot = find(s, "driveMenuSlot")
        compare(slot.active, data.shown)
        compare(findChild(s, "driveMenu") !== null, data.shown)
        if (!data.shown) return
        const island = find(s, "windowBarIsland")
        const menu = find(s, "driveMenu")
        // 56 below the bar's top, its trailing edge on the bar's.
        compare(slot.y, 56)
        const corner = slot.mapToItem(island, slot.width, 0)
        compare(corner.x, island.width)
        compare(menu.drive.id, "d1")
        compare(menu.trashCount, 3)
    }

    function test_the_drive_menu_moves_the_window_and_closes_data() {
        return [{ tag: "links", press: "links", route: "links", calls: [] },
                { tag: "trash", press: "trash", route: "trash", calls: [] },
                { tag: "the drive's settings", press: "driveSettings", route: "", calls: ["show drive d1 general"] },
                { tag: "Escape", press: "", route: "", calls: [] }]
    }
    function test_the_drive_menu_moves_the_window_and_closes(data) {
        const s = make()
        s.state.overlay = "driveMenu"
        waitForRendering(Frame.asked(s))
        if (data.press !== "") {
            click(s, find(find(s, "driveMenu"), data.press))
        } else {
            verify(find(s, "driveMenuGlass").activeFocus)
            keyClick(Qt.Key_Escape)
        }
        compare(s.state.overlay, "")
        compare(s.state.route, data.route)
        compare(s.recorder.calls, data.calls)
        compare(find(s, "driveMenuSlot").active, false)
    }

    function test_a_crumb_returns_to_browsing_before_it_opens_data() {
        return [{ tag: "a folder of the trail while browsing", route: "", part: "crumb", title: "Dailies", call: "openCrumb 0" },
                { tag: "the drive while browsing", route: "", part: "crumb", title: "Footage", call: "openCrumb -1" },
                { tag: "the drive from its trash", route: "trash", part: "crumb", title: "Footage", call: "openCrumb -1" },
                { tag: "the drive from its links", route: "links", part: "crumb", title: "Footage", call: "openCrumb -1" }]
    }
    function test_a_crumb_returns_to_browsing_before_it_opens(data) {
        const s = make()
        s.state.route = data.route
        // An open overlay is left as it is.
        s.state.overlay = "workspaces"
        waitForRendering(Frame.asked(s))
        const bar = find(s, "windowBar")
        let crumb = null
        for (let i = 0; i < bar.parts.length; ++i) {
            const part = find(bar, "part-" + i).item
            if (part && part.kind === data.part && part.title === data.title) crumb = part
        }
        verify(crumb, data.title)
        click(s, crumb)
        compare(s.state.route, "")
        compare(s.state.overlay, "workspaces")
        compare(s.recorder.calls, [data.call])
    }

    function test_the_utility_island_toggles_its_own_place_data() {
        return [{ tag: "team from browsing", from: "", press: "team", to: "team" },
                { tag: "team again", from: "team", press: "team", to: "" },
                { tag: "settings from team", from: "team", press: "settings", to: "settings" },
                { tag: "settings again", from: "settings", press: "settings", to: "" },
                { tag: "account from the trash", from: "trash", press: "account", to: "account" },
                { tag: "account again", from: "account", press: "account", to: "" }]
    }
    function test_the_utility_island_toggles_its_own_place(data) {
        const s = make()
        s.state.route = data.from
        s.state.overlay = "driveMenu"
        waitForRendering(Frame.asked(s))
        click(s, find(find(s, "utility"), data.press))
        compare(s.state.route, data.to)
        compare(s.state.overlay, "")
    }

    function test_the_view_bar_hands_its_presses_to_the_window() {
        const s = make()
        const views = find(s, "viewBar")
        views.pick("list")
        views.search()
        compare(s.recorder.calls, ["pickView list", "search"])
        verify(!s.shell.cinema)
        views.playCinema()
        compare(s.shell.cinema, true)
        s.shell.setCinema(false)
        views.toggleInspector()
        compare(s.state.inspector, true)
        compare(views.inspector, true)
        // No update is on offer here: the view bar is the island's only content, with the room the
        // window's buttons on the right take after it.
        compare(find(s, "viewBarIsland").width, views.implicitWidth + 12 + find(s, "titleRowSlot").item.trailingInset)
    }

    // The density switch stands in the view bar between the view switch and the inspector button,
    // 8 from each, while the columns are lit and the player is not showing.
    function test_the_density_switch_stands_after_the_view_switch_while_columns_show_data() {
        return [
            { tag: "columns picked", picked: "columns", cinema: false, shown: true },
            { tag: "columns under the player", picked: "columns", cinema: true, shown: false },
            { tag: "a list picked", picked: "list", cinema: false, shown: false },
            { tag: "nothing picked", picked: "", cinema: false, shown: false },
        ]
    }
    function test_the_density_switch_stands_after_the_view_switch_while_columns_show(data) {
        const page = pageOf([{ id: 5, name: "Dailies" }])
        page.picked = data.picked
        page.items = test.papers.concat([{ id: 13, name: "Cut.mov" }]).map(mw)
        const s = make(page)
        if (data.cinema) s.shell.setCinema(true)
        waitForRendering(Frame.asked(s))
        compare(find(s, "viewBar").cinema, data.cinema)
        const views = find(s, "viewBar")
        const toggle = findChild(views, "densityToggle")
        compare(toggle !== null && toggle.visible, data.shown)
        const inspector = find(views, "inspector")
        const viewSwitch = find(views, "viewSwitch")
        if (!data.shown) {
            compare(inspector.x, viewSwitch.x + viewSwitch.width + 8)
            return
        }
        const at = toggle.mapToItem(views, 0, 0)
        compare(at.x, viewSwitch.x + viewSwitch.width + 8)
        compare(inspector.x, at.x + toggle.width + 8)
        compare(at.y + toggle.height / 2, views.height / 2)
        compare(toggle.Accessible.name, "Compact columns")
        // Roomy with no stored choice: not filled, and it says what a click does.
        verify(!toggle.compact)
        compare(toggle.help, "Make columns compact")
        compare(find(s, "viewBarIsland").width, views.implicitWidth + 12 + find(s, "titleRowSlot").item.trailingInset)
    }

    function test_wells_sit_behind_unseated_buttons_while_glass_is_still_data() {
        return [{ tag: "still and unseated", still: true, seated: false, wells: 3 },
                { tag: "still and seated", still: true, seated: true, wells: 0 },
                { tag: "live glass", still: false, seated: false, wells: 0 }]
    }
    function test_wells_sit_behind_unseated_buttons_while_glass_is_still(data) {
        const holder = createTemporaryObject(bareRowOf, test)
        holder.Environment.glassStill = data.still
        const row = holder.row
        row.titleBar = { leading: 92, seated: data.seated, lights: [Qt.rect(32, 33, 14, 14), Qt.rect(55, 33, 14, 14),
                                                                    Qt.rect(78, 33, 14, 14)] }
        const wells = find(row, "lightWells")
        const drawn = []
        for (let i = 0; i < wells.children.length; ++i) {
            const w = wells.children[i]
            if (w.objectName === "well") drawn.push([w.x, w.y, w.width, w.height, w.radius])
        }
        compare(drawn.length, data.wells)
        if (data.wells > 0) compare(drawn, [[16, 17, 14, 14, 7], [39, 17, 14, 14, 7], [62, 17, 14, 14, 7]])
    }

    // The shell's page is read whole by every binding on it: its items come as one value shared
    // with the shell, not a JS value per item, and a page written back with them keeps them all,
    // so the view bar still lights what they call for.
    function test_the_pages_items_are_read_as_one_value_data() {
        return [
            { tag: "papers", names: ["Notes.pdf", "Budget.xlsx"], lit: "list" },
            { tag: "clips", names: ["A001.mov", "A002.mov", "A003.mov"], lit: "mosaic" },
            { tag: "none", names: [], lit: "" },
        ]
    }
    function test_the_pages_items_are_read_as_one_value(data) {
        const page = pageOf([{ id: 5, name: "Dailies" }])
        page.items = data.names.map((name, i) => mw({ id: 20 + i, name: name }))
        const s = make(page)
        const read = s.shell.page
        verify(!Array.isArray(read.items))
        compare(read.items.length, data.names.length)
        for (let i = 0; i < data.names.length; ++i) compare(read.items.at(i).name, data.names[i])
        compare(find(s, "viewBar").litView, data.lit)
        read.note = "Copied"
        s.shell.page = read
        compare(s.shell.page.note, "Copied")
        compare(s.shell.page.items.length, data.names.length)
        for (let i = 0; i < data.names.length; ++i) compare(s.shell.page.items.at(i).id, 20 + i)
        compare(find(s, "viewBar").litView, data.lit)
    }
}
