import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow

// The window bar over the values the shell hands it: the pill signed out and in, the location
// part for a place, a drive page, the drive's top folder and a trail with its presses and menus,
// the shared drive's line, the menu button's words, and the sizes.
Item {
    id: root
    width: 900
    height: 200

    property var calls: []
    Component {
        id: barOf
        WindowBar {
            onToggleWorkspaces: root.calls.push("workspaces")
            onCrumb: (position) => root.calls.push("crumb " + position)
            onMenu: root.calls.push("menu")
        }
    }

    readonly property var studio: ({ id: "d1", name: "Studio" })
    readonly property var shared: ({ id: "d2", name: "Footage", sharedBy: "Atlas" })
    readonly property var threeDeep: [{ id: 1, name: "Dailies" }, { id: 5, name: "Day 2" }, { id: 9, name: "Camera A" }]

    TestCase {
        name: "WindowBar"
        when: windowShown

        function init() { root.calls = [] }
        function make(props) {
            const bar = createTemporaryObject(barOf, root, props)
            verify(bar)
            waitForRendering(Frame.asked(bar))
            return bar
        }
        // The kinds after the pill, with the crumb or title texts: "crumb Studio", "chevron", ...
        function loadedParts(bar) {
            const out = []
            const children = bar.location.children
            for (let i = 0; i < children.length; ++i) {
                if (children[i].item) out.push(children[i])
            }
            return out
        }
        function partsOf(bar) {
            const out = []
            for (const child of loadedParts(bar)) {
                const part = child.item
                out.push(part.kind === "crumb" || part.kind === "title" ? part.kind + " " + (part.title || part.text)
                         : part.kind === "shared" ? "shared " + part.text : part.kind)
            }
            return out
        }
        function partNamed(bar, kind, text) {
            for (const child of loadedParts(bar)) {
                const part = child.item
                if (part && part.kind === kind && (text === undefined || part.title === text || part.text === text)) return part
            }
            return null
        }

        function test_the_pill_signed_out_and_in_data() {
            return [
                { tag: "signed out", workspace: null, letter: "P", name: "PELK DRIVE", help: "Not signed in",
                  said: "Workspace: none" },
                { tag: "an admin", workspace: { id: "o1", name: "Atlas", email: "ana@example.test", role: "admin" },
                  letter: "A", name: "Atlas", help: "Workspaces on this device", said: "Workspace: Atlas, Admin" },
                { tag: "a role in capitals", workspace: { id: "o1", name: "north", email: "", role: "OWNER" },
                  letter: "N", name: "north", help: "Workspaces on this device", said: "Workspace: north, Owner" },
            ]
        }
        function test_the_pill_signed_out_and_in(data) {
            const bar = make({ workspace: data.workspace, page: { drive: root.studio, trail: [] } })
            const mark = findChild(bar.pill, "mark")
            compare(mark.letter, data.letter)
            compare(mark.width, 24)
            compare(mark.height, 24)
            compare(findChild(bar.pill, "name").text, data.name)
            compare(findChild(bar.pill, "tip").text, data.help)
            compare(bar.pill.Accessible.name, data.said)
            compare(bar.height, 32)
            compare(bar.pill.height, 32)
            mouseClick(bar.pill)
            compare(root.calls, ["workspaces"])
        }

        function test_the_pill_is_selected_while_the_list_is_open() {
            const bar = make({ open: true })
            verify(bar.pill.selected)
            bar.open = false
            verify(!bar.pill.selected)
        }

        function test_the_location_part_data() {
            return [
                { tag: "no drive", props: { page: { drive: null, trail: [] } }, parts: [] },
                { tag: "a place hides the drive and its menu",
                  props: { place: "Team", page: { drive: root.studio, trail: root.threeDeep } }, parts: ["title Team"] },
                { tag: "the drive's top folder", props: { page: { drive: root.studio, trail: [] } },
                  parts: ["title Studio", "menu"] },
                { tag: "three deep", props: { page: { drive: root.studio, trail: root.threeDeep } },
                  parts: ["crumb Studio", "chevron", "crumb Dailies", "chevron", "crumb Day 2", "chevron", "title Camera A",
                          "menu"] },
                { tag: "a page of the drive", props: { drivePlace: "Trash", page: { drive: root.studio, trail: root.threeDeep } },
                  parts: ["crumb Studio", "chevron", "title Trash", "menu"] },
                { tag: "a shared drive while browsing", props: { page: { drive: root.shared, trail: [{ id: 1, name: "Dailies" }] } },
                  parts: ["crumb Footage", "chevron", "title Dailies", "shared Shared by Atlas", "menu"] },
                { tag: "a shared drive's top folder", props: { page: { drive: root.shared, trail: [] } },
                  parts: ["title Footage", "shared Shared by Atlas", "menu"] },
                { tag: "a shared drive's page has no tag", props: { drivePlace: "Links", page: { drive: root.shared, trail: [] } },
                  parts: ["crumb Footage", "chevron", "title Links", "menu"] },
            ]
        }
        function test_the_location_part(data) {
            const bar = make(data.props)
            compare(partsOf(bar), data.parts)
            verify(bar.location.visible === data.parts.length > 0)
        }

        function test_a_shared_drive_says_who_shared_it_with_a_guest_tag() {
            const bar = make({ page: { drive: root.shared, trail: [{ id: 1, name: "Dailies" }] } })
            const shared = partNamed(bar, "shared")
            compare(findChild(shared, "sharedBy").text, "Shared by Atlas")
            compare(findChild(shared, "guest").text, "Guest")
            // One element for assistive tools.
            compare(shared.Accessible.name, "Shared by Atlas, Guest")
            verify(findChild(shared, "sharedBy").Accessible.ignored)
        }

        function test_crumbs_go_to_their_position_and_the_drive_to_minus_one() {
            const bar = make({ page: { drive: root.studio, trail: root.threeDeep } })
            const dayTwo = partNamed(bar, "crumb", "Day 2")
            compare(dayTwo.height, 24)
            compare(findChild(dayTwo, "tip").text, "Go to Day 2")
            mouseClick(dayTwo)
            mouseClick(partNamed(bar, "crumb", "Studio"))
            mouseClick(partNamed(bar, "crumb", "Dailies"))
            // The last crumb is plain text.
            mouseClick(partNamed(bar, "title", "Camera A"))
            compare(root.calls, ["crumb 1", "crumb -1", "crumb 0"])
        }

        function test_a_crumbs_menu_has_one_entry_that_does_what_pressing_it_does() {
            const bar = make({ page: { drive: root.studio, trail: root.threeDeep } })
            const dailies = partNamed(bar, "crumb", "Dailies")
            mouseClick(dailies, 5, 5, Qt.RightButton)
            const menu = findChild(dailies, "crumbMenu")
            tryCompare(menu, "opened", true)
            waitForRendering(Frame.asked(menu.contentItem))
            compare(menu.count, 1)
            const entry = menu.itemAt(0)
            compare(entry.objectName, "entry-open")
            compare(entry.text, "Open Dailies")
            compare(entry.modelData.symbol, "folder")
            verify(entry.enabled)
            mouseClick(entry)
            tryCompare(menu, "opened", false)
            compare(root.calls, ["crumb 0"])
        }

        function test_the_menu_button() {
            const bar = make({ page: { drive: root.studio, trail: [] } })
            const button = partNamed(bar, "menu")
            compare(findChild(button, "tip").text, "Links, Trash and settings for Studio")
            compare(button.Accessible.name, "Studio menu")
            verify(!button.filled)
            verify(!button.Accessible.selected)
            bar.menuOpen = true
            verify(button.filled)
            verify(button.Accessible.selected)
            mouseClick(button)
            compare(root.calls, ["menu"])
        }

        // The trail is cut as one line: folders in its middle give way to one "…" before any text
        // is cut, so no crumb is ever cut on its own ("Le… 2") while a folder could go instead.
        function test_a_long_trail_is_cut_as_one_line_in_its_middle_data() {
            const eight = []
            for (let i = 1; i <= 8; ++i) eight.push({ id: i, name: "Level " + i })
            const longNames = [{ id: 1, name: "Dailies from the second unit in the north" },
                          { id: 2, name: "Everything the B camera shot on the ridge" },
                          { id: 3, name: "Takes that the director circled on the day" }]
            return [
                { tag: "eight levels with room", width: 1600, trail: eight, gap: false, cutTexts: false },
                { tag: "eight levels in 620", width: 620, trail: eight, gap: true, cutTexts: false },
                { tag: "eight levels in 420", width: 420, trail: eight, gap: true, cutTexts: false },
                { tag: "eight levels, the last long, in 420", width: 420, gap: true, cutTexts: true,
                  trail: eight.slice(0, 7).concat([{ id: 8, name: "Level 8, what the second unit shot" }]) },
                { tag: "three long names in 900", width: 900, trail: longNames, gap: true, cutTexts: false },
                { tag: "three long names in 520", width: 520, trail: longNames, gap: true, cutTexts: true },
                { tag: "one long name in 300", width: 300, trail: longNames.slice(2), gap: false, cutTexts: true },
            ]
        }
        function test_a_long_trail_is_cut_as_one_line_in_its_middle(data) {
            const bar = make({ width: data.width, page: { drive: root.studio, trail: data.trail } })
            const shown = loadedParts(bar).filter(child => child.visible)
            verify(bar.location.x + bar.location.width <= bar.width + 0.5,
                   bar.location.x + " + " + bar.location.width + " > " + bar.width)
            for (const child of shown) compare(child.y + child.height / 2, 16)
            const kinds = shown.map(child => child.item.gap ? "gap" : child.item.kind)
            const gaps = kinds.filter(kind => kind === "gap").length
            compare(gaps, data.gap ? 1 : 0)
            // The drive first and the folder shown last, with the menu after it.
            compare(shown[0].item.title, "Studio")
            compare(kinds[kinds.length - 1], "menu")
            const last = shown[shown.length - 2].item
            compare(last.kind, "title")
            compare(last.text, data.trail[data.trail.length - 1].name)
            // The folders kept are the trail's head and tail around the one run left out, which
            // holds the middle folder.
            const folder = (child) => child.item.kind === "crumb" && !child.item.gap
            const kept = shown.filter(child => folder(child) && child.item.title !== "Studio")
                              .map(child => child.item.title)
            const between = data.trail.slice(0, data.trail.length - 1).map(crumb => crumb.name)
            const run = between.length - kept.length
            compare(run > 0, data.gap)
            if (data.gap) {
                let from = kept.length
                for (let i = 0; i < kept.length; ++i) if (kept[i] !== between[i]) { from = i; break }
                compare(kept.slice(from), between.slice(between.length - (kept.length - from)))
                const middle = Math.floor((between.length - 1) / 2)
                verify(from <= middle && middle < from + run, "the run " + from + "+" + run + " misses " + middle)
                compare(shown[kinds.indexOf("gap") - 1].item.kind, "chevron")
                compare(shown[kinds.indexOf("gap") + 1].item.kind, "chevron")
            }
            // A text is cut only once no folder between is left to give way; the folders kept
            // stay whole until then.
            const texts = shown.filter(child => folder(child) || child.item.kind === "title")
            const textOf = (child) => child.item.kind === "crumb" ? child.item.contentItem : child.item
            const cut = texts.filter(child => textOf(child).truncated)
            compare(cut.length > 0, data.cutTexts)
            if (data.cutTexts) compare(kept.length, 0)
            for (const child of texts) {
                compare(textOf(child).lineCount, 1)
                compare(textOf(child).elide, Text.ElideMiddle)
            }
        }

        // The bar asks for the width of the whole trail uncut, so a holder that gives it that
        // width gets no cut.
        function test_the_ideal_width_holds_the_trail_uncut() {
            const trail = [{ id: 1, name: "Dailies" }, { id: 2, name: "Day 2" }, { id: 3, name: "Camera A" }]
            const probe = make({ page: { drive: root.studio, trail: trail } })
            const bar = make({ width: probe.idealWidth, page: { drive: root.studio, trail: trail } })
            const shown = loadedParts(bar).filter(child => child.visible)
            compare(shown.length, 8)
            for (const child of shown) {
                if (child.item.kind === "crumb") verify(!child.item.contentItem.truncated, child.item.title)
                if (child.item.kind === "title") verify(!child.item.truncated)
            }
        }

        function test_the_pills_menu_is_the_shells() {
            const entries = MainWindowValues.driveMenu("d1", "Studio", false, false)
            const bar = make({ workspace: { id: "o1", name: "Atlas", email: "", role: "admin" }, pillMenu: entries })
            mouseClick(bar.pill, 5, 5, Qt.RightButton)
            const menu = findChild(bar.pill, "pillMenu")
            tryCompare(menu, "opened", true)
            compare(menu.itemAt(0).objectName, "entry-finder")
            compare(root.calls, [])
            menu.close()
        }
    }
}
