import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Tray

// TrayHeader and AccountMenu: the header's places and its account line; the menu's items with
// their dividers, its identity block, and its pointer and keyboard rules.
Item {
    id: root
    width: 440
    height: 600

    readonly property var oneWorkspace: [{ id: "o1", name: "Studio North", email: "ada@example.org", role: "admin" }]
    readonly property var twoWorkspaces: [{ id: "o1", name: "Studio North", email: "ada@example.org", role: "admin" },
                                          { id: "o2", name: "Archive", email: "ada@example.org", role: "member" }]

    property var heard: []
    Component {
        id: headerMaker
        TrayHeader {
            width: 440
            searchHelp: "Search the drives"
            onSearch: root.heard.push("search")
            onQuit: root.heard.push("quit")
            onSettings: root.heard.push("settings")
        }
    }
    // The menu inside a scope that notes the keys it lets pass.
    Component {
        id: menuMaker
        FocusScope {
            readonly property alias menu: menu
            property int passedReturns: 0
            width: 288
            height: menu.implicitHeight
            focus: true
            Keys.onReturnPressed: passedReturns += 1
            AccountMenu {
                id: menu
                focus: true
                onClose: root.heard.push("close")
                onChosen: (command) => root.heard.push(command)
            }
        }
    }

    TestCase {
        name: "TrayHeader"
        when: windowShown

        function init() { root.heard = [] }
        function header(fields, props) {
            const made = createTemporaryObject(headerMaker, root,
                Object.assign({ account: TrayValues.account(Object.assign({ name: "Ada Lovelace", email: "ada@example.org" }, fields)) },
                              props || {}))
            verify(made)
            made.Environment.reduceMotion = true
            waitForRendering(Frame.asked(made))
            return made
        }

        function test_layout() {
            const h = header({ workspaces: root.oneWorkspace })
            const photo = h.photo
            compare(photo.width, 36)
            compare(photo.height, 36)
            compare(photo.contentItem.size, 32)
            compare(photo.radius, 9999)
            const at = photo.mapToItem(h, 0, 0)
            compare(at.x + photo.width, 440 - 16)
            compare(h.height, Math.max(h.children[0].children[0].implicitHeight, 36) + 24)
            const search = findChild(h, "search")
            compare(search.mapToItem(h, 0, 0).x + search.width + 8, at.x)
            compare(search.Accessible.name, "Search")
            mouseClick(search)
            compare(root.heard, ["search"])
            const line = findChild(h, "accountLine")
            compare(line.mapToItem(h, 0, 0).x, 16)
        }

        // Signed out the photo is a blank disc; read aloud it is still the account's button.
        function test_photoName_data() {
            return [
                { tag: "signed in", fields: { workspaces: root.oneWorkspace }, spoken: "Account: Ada Lovelace, Admin" },
                { tag: "signed out", fields: { name: "", email: "", status: "Not signed in" }, spoken: "Account" },
            ]
        }
        function test_photoName(data) {
            compare(header(data.fields).photo.Accessible.name, data.spoken)
        }

        function test_accountLine_data() {
            return [
                { tag: "one workspace", fields: { workspaces: root.oneWorkspace }, line: "Studio North", role: true, status: false,
                  photo: "Account: Ada Lovelace, Admin" },
                { tag: "two workspaces", fields: { workspaces: root.twoWorkspaces }, line: "All workspaces", role: false, status: false,
                  photo: "Account: Ada Lovelace" },
                { tag: "none", fields: {}, line: "All workspaces", role: false, status: false, photo: "Account: Ada Lovelace" },
                { tag: "a status", fields: { workspaces: root.oneWorkspace, status: "Waiting for approval" },
                  line: "Waiting for approval", role: false, status: true, photo: "Account: Ada Lovelace, Admin" },
            ]
        }
        function test_accountLine(data) {
            const h = header(data.fields)
            const line = findChild(h, "accountLine")
            compare(line.text, data.line)
            const p = h.Environment.palette
            const ink = data.status ? p.ink3 : p.ink2
            verify(Math.abs(line.color.r - ink.r) < 1 / 255)
            compare(findChild(h, "roleMark").visible, data.role)
            compare(findChild(h, "offlineTag").visible, false)
            compare(h.photo.Accessible.name, data.photo)
            compare(h.photo.Accessible.description, "Opens the account menu")
        }

        function test_offlineAndLongNames() {
            const h = header({ offline: true, workspaces: [{ id: "o1", name: "A workspace with a name far too long for the header of the tray",
                                                            email: "", role: "member" }] })
            const tag = findChild(h, "offlineTag")
            verify(tag.visible)
            compare(tag.text, "Offline")
            // The line gives way; the tag, the search button and the photo keep their places.
            const line = findChild(h, "accountLine")
            verify(line.truncated)
            verify(tag.mapToItem(h, 0, 0).x + tag.width <= findChild(h, "search").mapToItem(h, 0, 0).x - 8)
            compare(h.photo.mapToItem(h, 0, 0).x + 36, 440 - 16)
        }

        function test_photoAsksForTheMenu() {
            const h = header({})
            const asked = createTemporaryObject(spyMaker, root, { target: h, signalName: "toggleMenu" })
            mouseClick(h.photo)
            compare(asked.count, 1)
            h.menuOpen = true
            verify(h.photo.selected)
        }

        function test_contextMenu() {
            const h = header({}, { canSignOut: true })
            mouseClick(h.photo, 10, 10, Qt.RightButton)
            const menu = findChild(h, "contextMenu")
            tryCompare(menu, "opened", true)
            const titles = []
            for (let i = 0; i < menu.count; ++i) titles.push(menu.itemAt(i).text)
            compare(titles, ["Account", "Settings\u2026", "", "Sign out", "Quit PELK DRIVE"])
            keySequence("Ctrl+Q")
            compare(root.heard, ["quit"])
            tryCompare(menu, "opened", false)
        }
    }

    TestCase {
        name: "AccountMenu"
        when: windowShown

        function init() { root.heard = [] }
        function open(signOut, fields) {
            const scope = createTemporaryObject(menuMaker, root)
            verify(scope)
            scope.menu.account = TrayValues.account(Object.assign({ name: "Ada Lovelace", email: "ada@example.org" }, fields || {}))
            scope.menu.items = TrayValues.accountMenu(signOut)
            waitForRendering(Frame.asked(scope))
            scope.menu.forceActiveFocus()
            return scope
        }
        function item(menu, command) { return findChild(menu, "item-" + command) }

        function test_items_data() {
            return [
                { tag: "with sign out", signOut: true, commands: ["accountSettings", "settings", "signOut", "quit"],
                  titles: ["Account", "Settings\u2026", "Sign out", "Quit PELK DRIVE"], divided: "signOut", caps: { settings: "Ctrl+,", quit: "Ctrl+Q" } },
                { tag: "without", signOut: false, commands: ["accountSettings", "settings", "quit"],
                  titles: ["Account", "Settings\u2026", "Quit PELK DRIVE"], divided: "quit", caps: { settings: "Ctrl+,", quit: "Ctrl+Q" } },
            ]
        }
        function test_items(data) {
            const menu = open(data.signOut).menu
            compare(menu.width, 288)
            compare(menu.items.map(i => i.command), data.commands)
            let previousBottom = -1
            for (let i = 0; i < data.commands.length; ++i) {
                const button = item(menu, data.commands[i])
                compare(button.Accessible.name, data.titles[i])
                compare(button.height, 32)
                compare(button.width, 280)
                compare(button.mapToItem(menu, 0, 0).x, 4)
                const divider = findChild(button.parent, "divider")
                compare(divider.visible, data.commands[i] === data.divided)
                const top = button.mapToItem(menu, 0, 0).y
                if (previousBottom >= 0) compare(top, previousBottom + (divider.visible ? 9 : 0))
                previousBottom = top + 32
                const cap = findChild(button, "keyCap")
                compare(cap.visible, data.caps[data.commands[i]] !== undefined)
                if (cap.visible) compare(cap.text, data.caps[data.commands[i]])
            }
            compare(menu.height, previousBottom + 4)
        }

        function test_identity_data() {
            return [
                { tag: "one", fields: { workspaces: root.oneWorkspace }, subtitle: "ada@example.org", workspace: true },
                { tag: "two", fields: { workspaces: root.twoWorkspaces }, subtitle: "2 workspaces on this device", workspace: false },
                { tag: "none", fields: {}, subtitle: "ada@example.org", workspace: false },
            ]
        }
        function test_identity(data) {
            const menu = open(true, data.fields).menu
            compare(findChild(menu, "name").text, "Ada Lovelace")
            compare(findChild(menu, "subtitle").text, data.subtitle)
            compare(findChild(menu, "workspace").visible, data.workspace)
            const identity = findChild(menu, "identity")
            compare(identity.mapToItem(menu, 0, 0).y, 4)
            compare(findChild(menu, "identityRule").mapToItem(menu, 0, 0).y, 4 + identity.height)
        }

        // The identity block is one element read aloud; signed out its blank picture still says so.
        function test_identityIsNeverReadBlank_data() {
            return [
                { tag: "signed in", fields: { workspaces: root.oneWorkspace }, spoken: "Ada Lovelace, ada@example.org, Studio North" },
                { tag: "signed out", fields: { name: "", email: "", status: "Not signed in" }, spoken: "Not signed in" },
            ]
        }
        function test_identityIsNeverReadBlank(data) {
            const menu = open(true, data.fields).menu
            compare(findChild(menu, "identity").Accessible.name, data.spoken)
        }

        function test_arrowsThenPointer() {
            const menu = open(true).menu
            compare(menu.highlight, -1)
            for (let i = 0; i < 3; ++i) keyClick(Qt.Key_Down)
            compare(menu.highlight, 2)
            verify(menu.byKeyboard)
            verify(item(menu, "signOut").lit)
            compare(item(menu, "signOut").ring, true)
            compare(item(menu, "settings").ring, false)
            // Leaving a keyboard highlight with the pointer keeps it.
            mouseMove(item(menu, "signOut"), 20, 16)
            compare(menu.highlight, 2)
            keyClick(Qt.Key_Down)
            compare(menu.highlight, 3)
            mouseMove(root, 400, 580)
            compare(menu.highlight, 3)
            // The pointer on the first item highlights it without the ring.
            mouseMove(item(menu, "accountSettings"), 20, 16)
            compare(menu.highlight, 0)
            verify(!menu.byKeyboard)
            compare(item(menu, "accountSettings").ring, false)
            // ... and leaving it clears it.
            mouseMove(root, 400, 580)
            compare(menu.highlight, -1)
        }

        function test_arrowsWrap() {
            const menu = open(true).menu
            keyClick(Qt.Key_Up)
            compare(menu.highlight, 3)
            keyClick(Qt.Key_Down)
            compare(menu.highlight, 0)
            keyClick(Qt.Key_Up)
            compare(menu.highlight, 3)
        }

        function test_returnAndEscape() {
            const scope = open(true)
            keyClick(Qt.Key_Return)
            compare(scope.passedReturns, 1)
            compare(root.heard, [])
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(scope.passedReturns, 1)
            compare(root.heard, ["close", "settings"])
            root.heard = []
            keyClick(Qt.Key_Escape)
            compare(root.heard, ["close"])
        }

        function test_choosingClosesFirst() {
            const scope = open(false)
            mouseClick(item(scope.menu, "quit"))
            compare(root.heard, ["close", "quit"])
            root.heard = []
            keySequence("Ctrl+Q")
            compare(root.heard, ["close", "quit"])
        }
    }
    Component { id: spyMaker; SignalSpy {} }
}
