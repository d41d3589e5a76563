import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Team

// The invite sheet headless: 640 wide with its rails 288, what Send waits for, and that it hands
// out only the address and the role, as typed.
TestCase {
    id: test
    name: "InviteSheet"
    width: 700
    height: 900
    visible: true
    when: windowShown

    QtObject {
        id: window
        property var sent: []
        property int closes: 0
        function sendInvite(email, role) { sent = sent.concat([email + " " + role]) }
        function close() { closes += 1 }
    }
    Component {
        id: sheetOf
        InviteSheet {
            sheets: window
            fields: ({ org: "Tidewater Studio", viewer: "owner", email: "", role: "member", term: "quarter", phase: "ready",
                       sendable: ["member", "admin"], sent: "", refused: false, failure: "",
                       drives: [{ id: "d1", name: "Harbour Films", image: "", colour: "cobalt", everyone: true },
                                { id: "d2", name: "Ledger", image: "", colour: "chalk", everyone: true }] })
        }
    }
    function find(item, name) {
        if (item.objectName === name) return item
        for (var i = 0; i < item.children.length; ++i) {
            var inside = find(item.children[i], name)
            if (inside) return inside
        }
        return null
    }

    function test_a_guest_composed_and_a_member_sent() {
        window.sent = []
        var s = createTemporaryObject(sheetOf, test)
        waitForRendering(Frame.asked(s))
        compare(s.width, 640)
        var key = find(s, "sendKey")
        verify(!key.enabled)
        compare(key.helpText, "Type an email address")
        compare(find(s, "opensHeading").text, "They will open")

        s.controller.email = "mara@harbourlight.example"
        s.controller.role = "guest"
        waitForRendering(Frame.asked(s))
        compare(find(s, "termRail").width, 288)
        compare(find(s, "levelRail").width, 288)
        compare(key.helpText, "Pick at least one drive")
        compare(find(s, "opensNothing").text, "Nothing yet. Pick a drive above.")
        s.controller.pick("d2", 1)
        compare(key.helpText, "Guest invites aren\u2019t in this version yet")
        verify(find(s, "clockLabel").visible)
        verify(!key.enabled)

        // The picks stay for a Member; a drive at None drops out of the card.
        s.controller.pick("d1", 0)
        s.controller.role = "member"
        verify(key.enabled)
        compare(s.v.opens.map(o => o.name + " " + o.level), ["Ledger Can view"])
        mouseClick(key)
        compare(window.sent, ["mara@harbourlight.example member"])

        // The rail chooses the role the key sends.
        mouseClick(find(s, "roleRail").segmentAt(2))
        compare(s.controller.role, "admin")
        mouseClick(key)
        compare(window.sent, ["mara@harbourlight.example member", "mara@harbourlight.example admin"])
    }

    // The window's fields change under a sheet already drawn (the viewer's role known later): the
    // latest viewer decides the rail's refusals, and a screen reader's Press on an allowed segment
    // picks it, as a click does, while a refused one stays as it was.
    Component {
        id: bareSheetOf
        InviteSheet { sheets: window }
    }
    function test_the_latest_viewer_decides_the_refusals_data() {
        return [
            { tag: "member, then owner", first: "member", viewer: "owner", adminAllowed: true, role: "admin" },
            { tag: "owner, then admin", first: "owner", viewer: "admin", adminAllowed: false, role: "member" },
        ]
    }
    function test_the_latest_viewer_decides_the_refusals(data) {
        var s = createTemporaryObject(bareSheetOf, test)
        s.fields = { org: "Tidewater Studio", viewer: data.first, role: "member", phase: "ready",
                     sendable: ["member"], drives: [] }
        waitForRendering(Frame.asked(s))
        s.fields = { org: "Tidewater Studio", viewer: data.viewer, role: "member", phase: "ready",
                     sendable: ["member"], drives: [] }
        waitForRendering(Frame.asked(s))
        var rail = find(s, "roleRail")
        var admin = null
        for (var i = 0; i < rail.choices.length; ++i)
            if (rail.choices[i].value === "admin") admin = rail.segmentAt(i)
        verify(admin)
        compare(admin.refused, !data.adminAllowed)
        compare(admin.tip, data.adminAllowed ? "Admin" : "Admin: Only the Owner invites Admins")
        var button = null
        for (var c = 0; c < admin.children.length; ++c)
            if (admin.children[c].Accessible.name === "Admin") button = admin.children[c]
        verify(button)
        button.Accessible.pressAction()
        compare(s.controller.role, data.role)
    }

    function test_a_refusal_wears_the_caution_mark() {
        var s = createTemporaryObject(sheetOf, test)
        var f = s.fields
        f.sent = "Only the Owner invites an Admin. Nobody was invited."
        f.refused = true
        s.fields = f
        waitForRendering(Frame.asked(s))
        var notice = find(s, "sentNotice")
        verify(notice.visible)
        compare(notice.symbol, "exclamationmark.triangle.fill")
    }
}
