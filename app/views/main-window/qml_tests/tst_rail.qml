import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow

// The rail's islands, the unmounted bar and the drive menu, handed values and closures that
// record their calls: tiles and their pictures and marks, the tiles' menus and what their verbs
// call, the New drive place, the shared caption, the empty island, scrolling; the bar's key,
// failure line and progress; the utility island's places and menus; the drive menu's rows.
Item {
    id: root
    width: 600
    height: 700

    property var calls: []
    function record(what) { return function(...args) { root.calls.push([what].concat(args.map(a => typeof a === "object" ? JSON.stringify(a) : a)).join(" ")) } }

    readonly property var studio: ({ id: "d1", name: "Studio", mounted: true, line: "Mounted" })
    readonly property var archive: ({ id: "d2", name: "Archive", mounted: false, line: "Not mounted" })
    readonly property var footage: ({ id: "d3", name: "Footage", mounted: true, line: "Mounted", sharedBy: "Atlas",
                                      guestEnds: Date.UTC(2027, 2, 3, 12) })

    Component {
        id: islandOf
        DrivesIsland {
            x: 10
            y: 10
            openDrive: root.record("openDrive")
            go: root.record("go")
            show: root.record("show")
            finder: root.record("finder")
            newDrive: root.record("newDrive")
            mount: root.record("mount")
            eject: root.record("eject")
        }
    }
    Component {
        id: barOf
        UnmountedBar { x: 10; y: 10; width: 560; mount: root.record("mount") }
    }
    Component {
        id: utilityOf
        UtilityIsland {
            x: 10
            y: 10
            accountName: "Ana Ortiz"
            go: root.record("go")
            show: root.record("show")
            invite: root.record("invite")
        }
    }
    Component {
        id: driveMenuOf
        DriveMenu { x: 10; y: 10; drive: root.studio; go: root.record("go"); settings: root.record("settings") }
    }

    TestCase {
        name: "Rail"
        when: windowShown

        function init() { root.calls = [] }

        function island(props) {
            const i = createTemporaryObject(islandOf, root, props)
            verify(i)
            waitForRendering(Frame.asked(i))
            return i
        }
        function tile(i, id) { return findChild(i, "tile-" + id) }
        function rows(menu) {
            const out = []
            for (let k = 0; k < menu.count; ++k) out.push(menu.itemAt(k))
            return out
        }
        // Opens the menu of `item` with a secondary click and answers its rows.
        function menuOf(item, menuName) {
            mouseClick(item, item.width / 2, item.height / 2, Qt.RightButton)
            const menu = findChild(item, menuName || "menu")
            tryCompare(menu, "opened", true)
            return menu
        }
        function choose(menu, id) {
            const row = rows(menu).find(r => r.objectName === "entry-" + id)
            verify(row, id)
            row.triggered()
        }

        function test_a_tile_its_picture_and_the_sharing_mark() {
            const i = island({ drives: [root.studio, root.footage] })
            for (const id of ["d1", "d3"]) {
                const t = tile(i, id)
                compare(t.width, 40)
                compare(t.height, 40)
                const picture = findChild(t, "picture")
                compare(picture.width, 24)
                const centre = picture.mapToItem(t, 12, 12)
                compare(centre.x, 20)
                compare(centre.y, 20)
            }
            verify(!findChild(tile(i, "d1"), "sharedMark").visible)
            const t = tile(i, "d3")
            const mark = findChild(t, "sharedMark")
            verify(mark.visible)
            compare(mark.width, 12)
            compare(mark.letter, "A")
            compare(mark.color, Labels.driveColour("forest"))
            const picture = findChild(t, "picture")
            compare(mark.x + mark.width, picture.x + picture.width + 4)
            compare(mark.y + mark.height, picture.y + picture.height + 4)
            compare(t.Accessible.name, "Footage, shared by Atlas, Guest, until Mar 3")
            compare(findChild(t, "tip").text, t.Accessible.name)
            compare(tile(i, "d1").Accessible.name, "Studio, mounted")
            compare(RailValues.summary({ name: "Footage", line: "Mounting", working: true }), "Footage, mounting")
            // The end of guest access as the window's values give it, a date.
            compare(RailValues.summary({ name: "Footage", sharedBy: "Atlas", guestEnds: new Date(Date.UTC(2027, 2, 3, 12)) }),
                    "Footage, shared by Atlas, Guest, until Mar 3")
        }

        function test_a_change_of_mounted_fades_in_but_not_under_reduce_motion_data() {
            return [{ tag: "in motion", reduceMotion: false }, { tag: "reduce motion", reduceMotion: true }]
        }
        function test_a_change_of_mounted_fades_in_but_not_under_reduce_motion(data) {
            const i = island({ drives: [root.archive] })
            i.Environment.reduceMotion = data.reduceMotion
            const t = tile(i, "d2")
            const fade = findChild(t, "mountFade")
            // A tile arrives as it is.
            verify(!fade.running)
            compare(findChild(t, "picture").opacity, 1)
            i.drives = [Object.assign({}, root.archive, { mounted: true })]
            const again = tile(i, "d2")
            verify(!findChild(again, "mountFade").running)
            again.drive = Object.assign({}, root.archive, { mounted: false })
            compare(findChild(again, "mountFade").running, !data.reduceMotion)
            compare(findChild(again, "mountFade").duration, 240)
            if (data.reduceMotion) compare(findChild(again, "picture").opacity, 1)
        }

        function test_the_tile_menu_in_each_state_and_what_it_calls_data() {
            return [
                { tag: "working", drive: { id: "d9", name: "Footage", mounted: false, working: true, line: "Mounting" },
                  last: "working", lastTitle: "Mounting", lastEnabled: false, lastCalls: [] },
                { tag: "not mounted", drive: { id: "d9", name: "Footage", mounted: false, line: "Not mounted" },
                  last: "mount", lastTitle: "Mount", lastEnabled: true, lastCalls: ["mount d9"] },
                { tag: "mounted", drive: { id: "d9", name: "Footage", mounted: true, line: "Mounted" },
                  last: "eject", lastTitle: "Eject", lastEnabled: true, lastCalls: ["eject d9"] },
            ]
        }
        function test_the_tile_menu_in_each_state_and_what_it_calls(data) {
            const i = island({ drives: [data.drive] })
            const t = tile(i, "d9")
            let menu = menuOf(t)
            const r = rows(menu)
            compare(r.map(x => x.objectName), ["entry-open", "entry-finder", "entry--places", "entry-links", "entry-trash",
                                               "entry--settings", "entry-settings", "entry--state", "entry-" + data.last])
            compare(r[0].text, "Open Footage")
            compare(r[1].text, "Open in Files")
            compare(r[8].text, data.lastTitle)
            compare(r[8].enabled, data.lastEnabled)
            menu.close()
            // What each verb calls through the island.
            const expected = {
                open: ["openDrive d9"], finder: ["finder d9"], links: ["openDrive d9", "go links"],
                trash: ["openDrive d9", "go trash"],
                settings: ["show " + JSON.stringify({ id: "d9", place: "drive", tab: "general" })],
            }
            for (const id in expected) {
                root.calls = []
                menu = menuOf(t)
                choose(menu, id)
                compare(root.calls, expected[id], id)
            }
            root.calls = []
            menu = menuOf(t)
            if (data.lastEnabled) choose(menu, data.last)
            compare(root.calls, data.lastCalls)
            // A click opens the drive.
            root.calls = []
            mouseClick(t)
            compare(root.calls, ["openDrive d9"])
        }

        function test_the_open_tile_and_the_new_drive_place_data() {
            return [
                { tag: "browsing", route: "", on: true },
                { tag: "links", route: "links", on: true },
                { tag: "trash", route: "trash", on: true },
                { tag: "drive settings", route: "drive", on: true },
                { tag: "team", route: "team", on: false },
                { tag: "settings", route: "settings", on: false },
                { tag: "account", route: "account", on: false },
            ]
        }
        function test_the_open_tile_and_the_new_drive_place(data) {
            const i = island({ drives: [root.studio, root.archive], selected: "d1", route: data.route, makesDrives: true })
            compare(tile(i, "d1").selected, data.on)
            compare(tile(i, "d1").Accessible.selected, data.on)
            verify(!tile(i, "d2").selected)
            const place = findChild(i, "newDrive")
            verify(place.visible)
            verify(!place.selected)
            verify(!place.on)
        }

        function test_the_new_drive_place_and_the_islands_menu() {
            const i = island({ drives: [root.studio], makesDrives: true })
            const place = findChild(i, "newDrive")
            compare(place.button.Accessible.name, "New drive")
            compare(place.y, tile(i, "d1").y + 44)
            mouseClick(place)
            compare(root.calls, ["newDrive"])
            root.calls = []
            const menu = menuOf(place)
            compare(rows(menu).map(r => r.text), ["New drive\u2026"])
            choose(menu, "new")
            compare(root.calls, ["newDrive"])
            menu.close()
            // The island's empty area, below the place.
            root.calls = []
            mouseClick(i, 36, i.height - 6, Qt.RightButton)
            const islandMenu = findChild(i, "islandMenu")
            tryCompare(islandMenu, "opened", true)
            choose(islandMenu, "new")
            compare(root.calls, ["show " + JSON.stringify({ place: "newDrive" })])
        }

        function test_the_shared_caption_with_and_without_its_rule_data() {
            return [
                { tag: "under own drives", drives: [root.studio, root.footage], makesDrives: false, rule: true },
                { tag: "under the New drive place", drives: [root.footage], makesDrives: true, rule: true },
                { tag: "alone", drives: [root.footage], makesDrives: false, rule: false },
            ]
        }
        function test_the_shared_caption_with_and_without_its_rule(data) {
            const i = island({ drives: data.drives, makesDrives: data.makesDrives })
            const caption = findChild(i, "sharedCaption")
            verify(caption.visible)
            compare(caption.Accessible.name, "Shared with you")
            compare(findChild(i, "sharedText").text, "Shared\nwith you")
            compare(findChild(i, "sharedText").lineCount, 2)
            compare(findChild(i, "sharedRule").visible, data.rule)
            compare(findChild(i, "sharedRule").width, 24)
            // Shared drives stand below the caption.
            verify(tile(i, "d3").y > caption.y + caption.height - 1)
        }

        function test_no_drives_and_no_right_to_make_them() {
            const i = island({ drives: [] })
            compare(i.width, 72)
            compare(i.height, 24)
            verify(!findChild(i, "newDrive").visible)
            verify(!findChild(i, "sharedCaption").visible)
            mouseClick(i, 36, 12, Qt.RightButton)
            wait(0)
            verify(!findChild(i, "islandMenu").opened)
        }

        function test_a_tall_list_scrolls_without_a_bar() {
            const many = []
            for (let k = 0; k < 12; ++k) many.push({ id: "m" + k, name: "Drive " + k, mounted: true, line: "Mounted" })
            const few = island({ drives: many.slice(0, 2) })
            verify(!few.scrolls)
            verify(!findChild(few, "scroller").interactive)
            const tall = island({ drives: many, height: 200 })
            compare(tall.height, 200)
            verify(tall.scrolls)
            const scroller = findChild(tall, "scroller")
            verify(scroller.interactive)
            compare(scroller.contentHeight, 12 * 40 + 11 * 4 + 24)
            compare(scroller.ScrollBar ? scroller.ScrollBar.vertical : null, null)
            scroller.contentY = scroller.contentHeight - scroller.height
            waitForRendering(Frame.asked(tall))
            // The last tile is reached, whole.
            const last = tile(tall, "m11")
            const bottom = last.mapToItem(tall, 0, last.height).y
            verify(bottom <= tall.height && bottom > tall.height - 20, bottom)
        }

        // Sixteen drives in an island offered room for six: the keyboard reaching a tile out of
        // view scrolls it into view, each way through the list, and Space opens the one it is on.
        function sixteen() {
            const many = []
            for (let k = 0; k < 16; ++k) many.push({ id: "m" + k, name: "Drive " + k, mounted: true, line: "Mounted" })
            return island({ drives: many, height: 6 * 44 + 20 })
        }
        function inView(i, t) {
            const top = t.mapToItem(i, 0, 0).y
            return top >= 0 && top + t.height <= i.height
        }

        function test_sixteen_drives_the_keyboard_brings_each_tile_into_view() {
            const i = sixteen()
            tile(i, "m0").forceActiveFocus(Qt.TabFocusReason)
            for (let k = 1; k < 16; ++k) {
                keyClick(Qt.Key_Tab)
                const t = tile(i, "m" + k)
                verify(t.activeFocus, "m" + k)
                verify(inView(i, t), "m" + k + " out of view")
            }
            for (let k = 14; k >= 0; --k) {
                keyClick(Qt.Key_Backtab)
                const t = tile(i, "m" + k)
                verify(t.activeFocus, "m" + k)
                verify(inView(i, t), "m" + k + " out of view")
            }
            keyClick(Qt.Key_Space)
            compare(root.calls, ["openDrive m0"])
        }

        function test_the_unmounted_bar_data() {
            return [
                { tag: "not mounted", drive: { id: "d2", name: "Studio", mounted: false, line: "Not mounted" },
                  key: true, failure: "", progress: false },
                { tag: "after a failed mount", drive: { id: "d2", name: "Studio", mounted: false, line: "Not mounted",
                                                         mountFailure: "The drive could not be reached." },
                  key: true, failure: "The drive could not be reached.", progress: false },
                { tag: "mounting again", drive: { id: "d2", name: "Studio", mounted: false, line: "Mounting",
                                                   working: true, mountFailure: "The drive could not be reached." },
                  key: false, failure: "", progress: true },
            ]
        }
        function test_the_unmounted_bar(data) {
            const bar = createTemporaryObject(barOf, root, { drive: data.drive })
            waitForRendering(Frame.asked(bar))
            compare(findChild(bar, "note").text, "Not mounted. Mount it to open files in Files and your apps.")
            compare(findChild(bar, "picture").width, 40)
            const key = findChild(bar, "mountKey")
            compare(key.visible, data.key)
            compare(findChild(bar, "failureLine").visible, data.failure !== "")
            compare(findChild(bar, "progress").visible, data.progress)
            if (data.progress) compare(findChild(bar, "line").text, "Mounting")
            if (data.failure !== "") {
                const failure = findChild(bar, "failure")
                compare(failure.text, data.failure)
                verify(failure.readOnly)
                verify(failure.selectByMouse)
                failure.selectAll()
                compare(failure.selectedText, data.failure)
            }
            if (data.key) {
                compare(key.title, "Mount")
                compare(key.Accessible.name, "Mount Studio")
                compare(findChild(key, "tip").text, "Mount Studio")
                verify(key.prominent)
                mouseClick(key)
                compare(root.calls, ["mount"])
            }
        }

        function utility(props) {
            const u = createTemporaryObject(utilityOf, root, props)
            verify(u)
            waitForRendering(Frame.asked(u))
            return u
        }

        function test_a_person_on_no_team_sees_settings_and_the_account() {
            const u = utility({ onATeam: false })
            verify(!findChild(u, "team").visible)
            const settings = findChild(u, "settings")
            const account = findChild(u, "account")
            compare(settings.y, 0)
            compare(account.y, 44)
            compare(u.height, 40 + 4 + 40 + 24)
            compare(u.width, 72)
            compare(account.Accessible.name, "Account")
            compare(findChild(account, "tip").text, "Your PELK account")
            compare(findChild(account, "avatar").size, 24)
            mouseClick(account)
            mouseClick(settings)
            compare(root.calls, ["go account", "go settings"])
            root.calls = []
            const menu = menuOf(account)
            compare(rows(menu).map(r => r.text), ["Account and devices"])
            choose(menu, "account")
            compare(root.calls, ["show " + JSON.stringify({ place: "account" })])
        }

        function test_the_team_menu_for_a_member_and_an_owner_data() {
            return [
                { tag: "member", runs: false, titles: ["People"] },
                { tag: "owner", runs: true, titles: ["People", "Team settings", "", "Invite people\u2026"] },
            ]
        }
        function test_the_team_menu_for_a_member_and_an_owner(data) {
            const u = utility({ onATeam: true, runsTheTeam: data.runs })
            const team = findChild(u, "team")
            verify(team.visible)
            compare(team.button.Accessible.name, "Team")
            mouseClick(team)
            compare(root.calls, ["go team"])
            root.calls = []
            let menu = menuOf(team)
            compare(rows(menu).map(r => r.text), data.titles)
            choose(menu, "people")
            compare(root.calls, ["show " + JSON.stringify({ place: "team", tab: "people" })])
            if (data.runs) {
                root.calls = []
                menu = menuOf(team)
                choose(menu, "general")
                menu = menuOf(team)
                choose(menu, "invite")
                compare(root.calls, ["show " + JSON.stringify({ place: "team", tab: "general" }), "invite"])
            }
        }

        function test_the_settings_menus_four_sections() {
            const u = utility({})
            const settings = findChild(u, "settings")
            const sections = ["general", "storage", "updates", "support"]
            const menu = menuOf(settings)
            compare(rows(menu).map(r => r.text), ["General", "Storage", "Updates", "Support"])
            menu.close()
            for (const s of sections) {
                choose(menuOf(settings), s)
            }
            compare(root.calls, sections.map(s => "show " + JSON.stringify({ place: "settings", section: s })))
        }

        function test_which_place_is_on_data() {
            return [
                { tag: "browsing", route: "", team: false, settings: false, account: false },
                { tag: "a drive's trash", route: "trash", team: false, settings: false, account: false },
                { tag: "team", route: "team", team: true, settings: false, account: false },
                { tag: "settings", route: "settings", team: false, settings: true, account: false },
                { tag: "account", route: "account", team: false, settings: false, account: true },
            ]
        }
        function test_which_place_is_on(data) {
            const u = utility({ onATeam: true, route: data.route })
            compare(findChild(u, "team").selected, data.team)
            compare(findChild(u, "settings").selected, data.settings)
            compare(findChild(u, "account").selected, data.account)
            compare(findChild(findChild(u, "settings"), "symbol").color,
                    data.settings ? u.Environment.palette.ink : u.Environment.palette.ink2)
        }

        function test_the_drive_menu_data() {
            return [
                { tag: "three in the trash", count: 3, shown: "3", label: "Trash, 3 items" },
                { tag: "an empty trash", count: 0, shown: "", label: "Trash" },
            ]
        }
        function test_the_drive_menu(data) {
            const m = createTemporaryObject(driveMenuOf, root, { trashCount: data.count, route: "drive" })
            waitForRendering(Frame.asked(m))
            compare(m.width, 224)
            compare(m.Accessible.name, "Studio menu")
            const links = findChild(m, "links")
            const trash = findChild(m, "trash")
            const settings = findChild(m, "driveSettings")
            for (const r of [links, trash, settings]) {
                compare(r.height, 32)
                compare(r.width, 224 - 16)
            }
            compare(links.x, 0)
            compare(links.mapToItem(m, 0, 0).y, 8)
            compare(trash.Accessible.name, data.label)
            const count = findChild(trash, "count")
            compare(count.visible, data.shown !== "")
            compare(count.text, data.shown)
            // Drive settings is on for the drive place, yet its click calls settings.
            verify(settings.selected)
            verify(!links.selected)
            verify(!trash.selected)
            mouseClick(settings)
            mouseClick(links)
            mouseClick(trash)
            compare(root.calls, ["settings", "go links", "go trash"])
        }
    }
}
