import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow

// The workspace list signed out and in: its rows and sizes, the rows for those who run the team by
// the role in any case, the order of the calls a row makes, and the subtitles of a workspace with
// no name.
Item {
    id: root
    width: 500
    height: 600

    property var calls: []
    Component {
        id: listOf
        WorkspaceList {
            onClose: root.calls.push("close")
            onOrganization: root.calls.push("organization")
            onInvite: root.calls.push("invite")
        }
    }
    function workspace(role, name) {
        return { id: "o1", name: name === undefined ? "Atlas" : name, email: "ana@example.test", role: role }
    }

    TestCase {
        name: "WorkspaceList"
        when: windowShown

        function init() { root.calls = [] }
        function make(ws) {
            const list = createTemporaryObject(listOf, root, { workspace: ws })
            verify(list)
            waitForRendering(Frame.asked(list))
            return list
        }
        // The rows shown, top to bottom, by name.
        function shown(list) {
            return ["heading", "current", "signedOut", "add", "rule", "team", "invite"]
                .filter(name => findChild(list, name).visible)
        }
        function texts(row) {
            return [findChild(row, "title").text, findChild(row, "subtitle").text]
        }

        function test_signed_out() {
            const list = make(null)
            compare(list.width, 352)
            compare(shown(list), ["heading", "signedOut", "add"])
            compare(findChild(list, "heading").children[0].text, "Workspaces on this device")
            compare(texts(findChild(list, "signedOut")), ["Not signed in", "Sign in from Account, behind your photo"])
            compare(findChild(list, "signedOut").height, 48)
            const add = findChild(list, "add")
            compare(texts(add), ["Add a workspace", "Sign in with another email"])
            compare(add.opacity, 0.6)
            compare(findChild(add, "tip").text, "More than one workspace on a device arrives later")
            compare(findChild(add, "trailing").item.text, "Later")
            // Nothing answers a click.
            mouseClick(findChild(list, "signedOut"))
            mouseClick(add)
            compare(root.calls, [])
        }

        function test_the_rows_for_those_who_run_the_team_data() {
            return [
                { tag: "owner", role: "owner", runs: true },
                { tag: "Owner", role: "Owner", runs: true },
                { tag: "ADMIN", role: "ADMIN", runs: true },
                { tag: "member", role: "member", runs: false },
                { tag: "guest", role: "guest", runs: false },
                { tag: "viewer", role: "viewer", runs: false },
            ]
        }
        function test_the_rows_for_those_who_run_the_team(data) {
            const list = make(root.workspace(data.role))
            compare(shown(list), data.runs ? ["heading", "current", "add", "rule", "team", "invite"]
                                           : ["heading", "current", "add"])
            const current = findChild(list, "current")
            verify(current.selected)
            compare(current.height, 48)
            compare(current.width, 336)
            compare(texts(current), ["Atlas", "ana@example.test"])
            compare(current.Accessible.name, "Atlas")
            compare(current.Accessible.description, "ana@example.test")
            if (data.runs) {
                compare(texts(findChild(list, "team")), ["Team", "People, sharing and defaults for Atlas"])
                compare(texts(findChild(list, "invite")), ["Invite people", "Add someone to Atlas by email"])
                verify(!findChild(list, "team").selected)
                compare(findChild(list, "rule").height, 9)
            }
        }

        function test_each_row_closes_the_list_first() {
            const list = make(root.workspace("admin"))
            mouseClick(findChild(list, "current"))
            compare(root.calls, ["close"])
            root.calls = []
            mouseClick(findChild(list, "team"))
            compare(root.calls, ["close", "organization"])
            root.calls = []
            mouseClick(findChild(list, "invite"))
            compare(root.calls, ["close", "invite"])
        }

        function test_a_workspace_with_no_name() {
            const list = make(root.workspace("owner", ""))
            compare(findChild(list, "team").contentItem.subtitle, "People, sharing and defaults for ")
            compare(findChild(list, "invite").contentItem.subtitle, "Add someone to  by email")
            const mark = findChild(findChild(list, "current"), "icon").item
            compare(mark.letter, "")
            compare(mark.width, 28)
        }

        function test_a_long_address_stays_on_one_line() {
            const list = make({ id: "o1", name: "Atlas", role: "member",
                                email: "someone.with.a.very.long.address@studio-north-of-the-river.example.test" })
            const subtitle = findChild(findChild(list, "current"), "subtitle")
            compare(subtitle.lineCount, 1)
            verify(subtitle.truncated)
        }
    }
}
