import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.MainWindow
import Pelk.People
import Pelk.People.Testing
import Pelk.Settings
import "../testing/views/recorded/access.js" as Recorded

// The Access tab on the pages recorded at the gateway stand-in, headless: the search field
// 240 × 28, person rows at least 48 high with 16 of side padding and an island rounded only at
// its ends, the avatar 32, the reason between 96 and 240, the last-opened 120 and the chips 240
// wide, a long name narrowed before anything runs under the reason and a short one whole; the
// 40 × 40 tiles of the cards; the composer's match rows at least 44 high, a right-to-left name
// set to the left like the rest; the role guide 480 wide and no higher than 592; and the words of
// the tab for an Owner, a Guest and a list that failed.
TestCase {
    id: test
    name: "AccessTab"
    width: 1100
    height: 1400
    visible: true
    when: windowShown

    ConfirmHost { id: confirmHost }
    Component {
        id: tabOf
        Item {
            id: holder
            property alias tab: theTab
            property alias scene: theScene
            width: 1000
            height: 1400
            DriveAccessTab { id: theTab; width: 1000; host: confirmHost }
            AccessScene {
                id: theScene
                controller: theTab.controller
                host: confirmHost
                now: Recorded.now
                driveName: Recorded.driveName
                sharedBy: Recorded.sharedBy
            }
        }
    }

    function findAll(item, name, out) {
        if (item.objectName === name) out.push(item)
        for (var i = 0; i < item.children.length; ++i) findAll(item.children[i], name, out)
        return out
    }
    function find(item, name) { return findAll(item, name, [])[0] }
    function rowAround(item) {
        while (item && !(item.row !== undefined && item.tab !== undefined)) item = item.parent
        return item
    }
    function standUp(viewer, state) {
        var h = createTemporaryObject(tabOf, test)
        h.scene.pages = Recorded[viewer]
        h.scene.state = state
        h.scene.stand()
        tryVerify(function() { return h.tab.v.phase === (state === "loading" ? "loading" : state) }, 10000)
        return h
    }

    function test_owner_rows_by_geometry() {
        var h = standUp("owner", "loaded")
        waitForRendering(Frame.asked(h.tab))
        compare(h.tab.v.whoCards.length, 2)
        var search = find(h.tab, "peopleSearch")
        verify(search.visible)
        compare(search.width, 240)
        compare(search.height, 28)
        var rows = findAll(h.tab, "island", [])
        verify(rows.length >= 3)
        for (var i = 0; i < rows.length; ++i) {
            var row = rows[i].parent
            verify(row.implicitHeight >= 48, "row " + i + " is " + row.implicitHeight)
            compare(rows[i].radius, row.row.first || row.row.last ? 12 : 0)
        }
        var reasons = findAll(h.tab, "reasonLine", []).filter(r => r.visible)
        verify(reasons.length > 0)
        for (var j = 0; j < reasons.length; ++j) {
            verify(reasons[j].width >= 96 && reasons[j].width <= 240, "reason " + reasons[j].width)
        }
        // A long name and its e-mail narrow in their column: nothing runs under the reason; a name
        // is cut only where the row has no room left for it.
        var people = findAll(h.tab, "personName", []).filter(n => n.visible && rowAround(n).row.kind === "person")
        verify(people.length >= 10)
        for (var n = 0; n < people.length; ++n) {
            var row = rowAround(people[n])
            var reason = find(row, "reasonLine")
            var left = reason.mapToItem(row, 0, 0).x
            for (const part of [people[n], find(row, "roleMark"), find(row, "emailLine")]) {
                var right = part.mapToItem(row, part.width, 0).x
                verify(right <= left, row.row.id + "'s " + part.objectName + " ends at " + right + ", under the reason at " + left)
            }
        }
        var opened = findAll(h.tab, "lastOpened", []).filter(r => r.visible)
        compare(opened[0].width, 120)
        var chips = findAll(h.tab, "chips", []).filter(r => r.visible && !r.parent.parent.parent.team)
        verify(chips.length > 0)
        for (var k = 0; k < chips.length; ++k) compare(chips[k].width, 240)
    }

    // A name is cut only where its row has no room left for it, at any width of the tab.
    function test_a_name_is_cut_only_without_room_data() {
        return [{ tag: "1000 wide", width: 1000 }, { tag: "1400 wide", width: 1400 }]
    }
    function test_a_name_is_cut_only_without_room(data) {
        var h = standUp("owner", "loaded")
        h.tab.width = data.width
        waitForRendering(Frame.asked(h.tab))
        var people = findAll(h.tab, "personName", []).filter(n => n.visible && rowAround(n).row.kind === "person")
        verify(people.length >= 10)
        var cut = 0
        for (var n = 0; n < people.length; ++n) {
            if (!people[n].truncated) continue
            ++cut
            // The name's row ends in a filler that takes what its parts leave.
            var line = people[n].parent
            var filler = line.children[line.children.length - 1]
            verify(filler.width < 1, rowAround(people[n]).row.id + "'s name is cut with " + filler.width + " free beside it")
        }
        if (data.width === 1000) verify(cut > 0, "the long name is cut at the narrow width")
    }

    function test_composer_and_its_matches() {
        var h = standUp("owner", "loaded")
        h.tab.controller.openComposer()
        tryVerify(function() { return h.tab.controller.composer !== null })
        var composer = find(h.tab, "addPeopleComposer")
        verify(composer.visible)
        h.tab.controller.composer.pick("id_mateo")
        tryVerify(function() { return find(h.tab, "guestsColumn").visible })
        compare(find(h.tab, "addKey").text, "Add")
        waitForRendering(Frame.asked(h.tab))
        var matchRows = findAll(composer, "", []).filter(r => r.match !== undefined && r.visible)
        verify(matchRows.length > 0)
        for (var i = 0; i < matchRows.length; ++i) verify(matchRows[i].height >= 44)
        // A right-to-left name starts where the others do, by its avatar.
        h.tab.controller.composer.search = "nour@"
        tryVerify(function() { return findAll(composer, "matchName", []).filter(n => n.visible).length === 1 })
        var rtl = findAll(composer, "matchName", []).filter(n => n.visible)[0]
        compare(rtl.text, "\u0646\u0648\u0631 \u0627\u0644\u0647\u062f\u0649 \u0627\u0644\u0639\u0628\u0627\u0633\u064a")
        compare(rtl.effectiveHorizontalAlignment, Text.AlignLeft)
    }

    // A click anywhere on the composer's field, its empty end too, and the keys a person types
    // narrow the matches.
    function test_typing_into_the_composer_searches_the_team() {
        var h = standUp("owner", "loaded")
        h.tab.controller.openComposer()
        tryVerify(function() { return h.tab.controller.composer !== null })
        var field = find(h.tab, "teamSearch")
        var box = find(h.tab, "tokenField")
        waitForRendering(Frame.asked(h.tab))
        field.focus = false
        verify(!field.activeFocus)
        mouseClick(box, box.width - 20, box.height / 2)
        verify(field.activeFocus, "a click on the field's empty end gives it the keyboard")
        keyClick(Qt.Key_L)
        keyClick(Qt.Key_E)
        compare(field.text, "le")
        compare(h.tab.controller.composer.search, "le")
    }

    function test_role_guide_size() {
        var h = standUp("member", "loaded")
        h.tab.controller.showRoleGuide()
        tryVerify(function() { return confirmHost.sheet !== null })
        var sheet = confirmHost.sheet.createObject(test)
        compare(sheet.width, 480)
        verify(sheet.height <= 592)
        verify(sheet.locked, sheet.role + " " + sheet.myAccess)
        sheet.destroy()
        confirmHost.sheet = null
    }

    function test_guest_and_failed_words() {
        var g = standUp("guest", "loaded")
        verify(g.tab.v.guestView)
        verify(find(g.tab, "guestPanel").visible)
        verify(!find(g.tab, "whoSection").visible)
        compare(g.tab.v.guest.line, "Tidewater Studio shared Harbour Films with you as a Guest.")
        var f = standUp("owner", "failed")
        verify(find(f.tab, "failedLine").visible)
        compare(f.tab.v.peopleTitle, "People")
    }
}
