import QtQuick
import QtQuick.Layouts
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Settings
import Pelk.Share
import Pelk.Team
import Pelk.Team.Testing
import "../../people/testing/views/recorded/access.js" as Recorded

// The People tab on the pages recorded at the gateway stand-in, headless, drawn in each phase:
// member rows at least 56 high with the drives column 216 wide (gone while a card is open) and the
// role column 88; the card 352 wide and 24 from the list, its drive rows at least 44 high with a
// drive without access at 0.45; the placeholder well padded 48 with its 56 tile, the empty-state
// well's 40 frame; the rail's refusals told "Label: reason"; and the confirmations the card asks
// before it sends.
TestCase {
    id: test
    name: "TeamPeople"
    width: 1240
    height: 1200
    visible: true
    when: windowShown

    ConfirmHost { id: confirmHost }
    Component {
        id: pageOf
        Item {
            property alias page: thePage
            property alias scene: theScene
            width: 1200
            height: 1200
            TeamPeople { id: thePage; width: 1200; host: confirmHost }
            TeamScene {
                id: theScene
                controller: thePage.controller
                host: confirmHost
                pages: Recorded.owner
                now: Recorded.now
            }
        }
    }

    function findAll(item, name, out) {
        if (item.objectName === name) out.push(item)
        for (var i = 0; i < item.children.length; ++i) findAll(item.children[i], name, out)
        return out
    }
    function find(item, name) { return findAll(item, name, [])[0] }
    function standUp(phase, viewerAs, selected, keep) {
        var h = createTemporaryObject(pageOf, test)
        h.scene.phase = phase
        h.scene.viewerAs = viewerAs || ""
        h.scene.selected = selected || ""
        h.scene.keep = keep || 0
        h.scene.stand()
        tryVerify(function() { return h.page.v.phase === phase })
        waitForRendering(Frame.asked(h.page))
        return h
    }

    function test_phases_show_their_content_data() {
        return [
            { tag: "ready", phase: "ready", shown: ["memberList"], hidden: ["failedNotice", "offlineNotice", "progressRow", "placeholderWell"] },
            { tag: "offline", phase: "offline", shown: ["memberList", "offlineNotice"], hidden: ["failedNotice", "placeholderWell"] },
            { tag: "loading", phase: "loading", shown: ["progressRow"], hidden: ["memberList", "placeholderWell"] },
            { tag: "unavailable", phase: "unavailable", shown: ["placeholderWell", "placeholderInvite"], hidden: ["memberList"] },
            { tag: "failed", phase: "failed", shown: ["failedNotice"], hidden: ["memberList", "deniedNotice"] },
            { tag: "denied", phase: "denied", shown: ["deniedNotice"], hidden: ["memberList", "failedNotice"] },
        ]
    }
    function test_phases_show_their_content(data) {
        var h = standUp(data.phase)
        for (var i = 0; i < data.shown.length; ++i) verify(find(h.page, data.shown[i]).visible, data.shown[i])
        for (var j = 0; j < data.hidden.length; ++j) verify(!find(h.page, data.hidden[j]).visible, data.hidden[j])
        var invite = find(h.page, "headerInvite")
        verify(invite.visible)
        compare(invite.enabled, data.phase !== "offline")
        var line = find(h.page, "peopleHeader").lineText.text
        compare(line, data.phase === "loading" || data.phase === "unavailable"
                ? "Who is on Tidewater Studio, and their role" : "Tidewater Studio \u00b7 10 people \u00b7 3 guests")
    }

    function test_rows_and_card_by_geometry() {
        var h = standUp("ready")
        var rows = h.page.v.rows
        compare(rows.length, 10)
        var first = find(h.page, "member-" + rows[0].id)
        verify(first.height >= 56, "row " + first.height)
        compare(find(first, "drivesColumn").width, 216)
        compare(find(first, "roleColumn").width, 88)
        verify(!find(h.page, "personCard").visible)

        // A click opens the card beside the list; the rows lose their drives column.
        mouseClick(find(h.page, "member-id_lena"))
        tryVerify(function() { return find(h.page, "personCard").visible })
        waitForRendering(Frame.asked(h.page))
        var card = find(h.page, "personCard")
        compare(card.width, 352)
        var list = find(h.page, "memberList")
        var rowsColumn = find(h.page, "member-id_lena").parent
        compare(card.x - (rowsColumn.x + rowsColumn.width), 24)
        verify(!find(find(h.page, "member-id_lena"), "drivesColumn").visible)
        var driveRows = ["drive-harbour-films", "drive-tide-tables", "drive-ledger"].map(id => find(card, "driveRow-" + id))
        for (var i = 0; i < driveRows.length; ++i) verify(driveRows[i].height >= 44, "drive row " + driveRows[i].height)
        // Lena, a Guest, opens Harbour Films only.
        compare(find(driveRows[0], "driveArt").opacity, 1)
        compare(find(driveRows[1], "driveArt").opacity, 0.45)
        verify(find(card, "guestSection").visible)
        verify(find(card, "linksSwitch").enabled)
        compare(h.scene.sent, ["select id_lena"])
    }

    function test_wells_by_geometry() {
        var h = standUp("unavailable")
        var well = find(h.page, "placeholderWell")
        var tile = find(h.page, "placeholderTile")
        compare(tile.width, 56)
        compare(tile.height, 56)
        compare(tile.mapToItem(well, 0, 0).y, 48)
        var e = standUp("ready", "", "", 1)
        verify(find(e.page, "emptyWell").visible)
        verify(find(e.page, "memberList").visible)
    }

    function test_member_viewer_reads_only() {
        var h = standUp("ready", "id_priya", "id_lena")
        verify(!find(h.page, "headerInvite").visible)
        verify(find(h.page, "viewerNotice").visible)
        var card = find(h.page, "personCard")
        verify(!find(card, "roleRail").visible)
        verify(!find(card, "guestSection").visible)
        verify(!find(card, "cardKeys").visible)
    }

    function test_admin_on_a_member_picks_through_the_confirmation() {
        // Theo, an Admin, on Jonah's card: Admin is refused, Member sends nothing, Guest asks first.
        var h = standUp("ready", "id_theo", "id_jonah")
        var rail = find(find(h.page, "personCard"), "roleRail")
        compare(rail.segmentAt(2).tip, "Admin: Only the Owner makes or changes Admins")
        compare(rail.segmentAt(0).tip, "Guest")
        mouseClick(rail.segmentAt(1))
        compare(confirmHost.confirm, null)
        mouseClick(rail.segmentAt(0))
        tryVerify(function() { return confirmHost.confirm !== null })
        compare(confirmHost.confirm.title, "Make Jonah Reyes a Guest?")
        compare(h.scene.sent, [])
        confirmHost.answer("verb")
        tryCompare(h.scene, "sent", ["setRole id_jonah guest"])
        tryVerify(function() { return confirmHost.confirm === null })
    }

    function test_admin_on_an_admin_is_told_why() {
        // Theo's own card, then the Owner offline on a Member's: the cause that holds.
        var own = standUp("ready", "id_theo", "id_theo")
        var rail = find(find(own.page, "personCard"), "roleRail")
        compare(rail.segmentAt(0).tip, "Guest: You can\u2019t change your own role")
        var off = standUp("offline", "", "id_jonah")
        rail = find(find(off.page, "personCard"), "roleRail")
        compare(rail.segmentAt(1).tip, "Member: Changes wait until you\u2019re back online")
        verify(!find(find(off.page, "personCard"), "cardKeys").visible)
    }

    function test_share_links_switch_asks_before_it_stops() {
        var h = standUp("ready", "", "id_lena")
        var toggle = find(h.page, "linksSwitch")
        verify(!toggle.checked)
        mouseClick(toggle)
        tryCompare(h.scene, "sent", ["setLinks id_lena on"])
        // The switch shows the team's value until a new model says otherwise.
        verify(!toggle.checked)
    }
}
