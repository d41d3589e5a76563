import QtQuick
import QtTest
import "../testing/qml/frame.js" as Frame
import Pelk.Design

// ContextMenu over entries a view writes itself: a row per entry in order, dividers 9 high with
// nothing to click, a disabled verb runs nothing and keeps the menu open, an enabled one runs once
// and closes it, and an entry enabled by a function follows it while the menu is open.
Item {
    id: root
    width: 400
    height: 300

    property var ran: []
    property bool addable: false
    function verb(id, title, symbol, enabled) {
        return { id: id, title: title, symbol: symbol, enabled: enabled, destructive: false, isDivider: false,
                 shortcut: "", run: function() { root.ran.push(id) } }
    }
    readonly property var divider: ({ id: "-", title: "", symbol: "", enabled: false, destructive: false,
                                      isDivider: true, shortcut: "", run: function() {} })

    Component {
        id: menuOf
        ContextMenu {
            x: 10
            y: 10
            entries: [root.verb("add", "Add device", "plus", () => root.addable), root.divider,
                      root.verb("decline", "Decline request", "xmark", true)]
        }
    }

    TestCase {
        name: "ContextMenu"
        when: windowShown

        function rowsOf(menu) {
            var rows = []
            for (var i = 0; i < menu.count; ++i) rows.push(menu.itemAt(i))
            return rows
        }
        function init() { root.ran = []; root.addable = false }

        function test_rowsAndWhatRuns() {
            var menu = createTemporaryObject(menuOf, root)
            menu.open()
            tryCompare(menu, "opened", true)
            waitForRendering(Frame.asked(menu.contentItem))
            var rows = rowsOf(menu)
            compare(rows.map(r => r.objectName), ["entry-add", "entry--", "entry-decline"])
            compare(rows.map(r => r.height), [26, 9, 26])
            compare(rows[2].text, "Decline request")
            verify(!rows[0].enabled)
            verify(!rows[1].enabled)
            mouseClick(rows[0])
            mouseClick(rows[1])
            compare(root.ran, [])
            verify(menu.opened)

            root.addable = true
            compare(rowsOf(menu)[0], rows[0])
            verify(rows[0].enabled)
            mouseClick(rows[0])
            compare(root.ran, ["add"])
            tryCompare(menu, "opened", false)
        }

        // A screen reader presses an entry as a click does: an enabled one runs and closes the
        // menu; a press on a disabled one or a divider runs nothing.
        function test_aScreenReaderPressesAnEntry() {
            var menu = createTemporaryObject(menuOf, root)
            menu.open()
            tryCompare(menu, "opened", true)
            waitForRendering(Frame.asked(menu.contentItem))
            var rows = rowsOf(menu)
            verify(accessibility.actionsOf(rows[2]).indexOf("Press") >= 0, accessibility.actionsOf(rows[2]))
            accessibility.press(rows[0])
            accessibility.press(rows[1])
            compare(root.ran, [])
            accessibility.press(rows[2])
            compare(root.ran, ["decline"])
            tryCompare(menu, "opened", false)
        }
    }
}
