import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow

// EntryMenu over the menus MainWindowValues builds: rows as the tidied entries, dividers 9 high
// with nothing to click, disabled verbs that run nothing, enabled ones that run their verb once.
Item {
    id: root
    width: 480
    height: 520

    property var chosen: []
    Connections {
        target: MainWindowValues
        function onVerb(name, item) { root.chosen.push(name + " " + item.name) }
        function onPageVerb(name) { root.chosen.push("page " + name) }
    }

    Component { id: menuOf; EntryMenu { x: 10; y: 10 } }
    Item { id: darkHost; Environment.appearance: Environment.Dark; Environment.reduceTransparency: true }

    TestCase {
        name: "EntryMenu"
        when: windowShown

        function rowsOf(menu) {
            var rows = []
            for (var i = 0; i < menu.count; ++i) rows.push(menu.itemAt(i))
            return rows
        }
        function openMenu(entries) {
            var menu = createTemporaryObject(menuOf, root, { entries: entries })
            menu.open()
            tryCompare(menu, "opened", true)
            waitForRendering(Frame.asked(menu.contentItem))
            return menu
        }

        function init() { root.chosen = [] }

        function test_aFileMenu() {
            var item = MainWindowValues.item({ id: 7, name: "A001.mov", badge: "cloud", size: 2000000 })
            var menu = openMenu(MainWindowValues.itemMenu(item, true, false))
            var rows = rowsOf(menu)
            compare(rows.map(r => r.objectName), ["entry-open", "entry-details", "entry-versions", "entry-reveal",
                                                  "entry--residency", "entry-state", "entry-keep", "entry-online",
                                                  "entry--send", "entry-share"])
            compare(rows[0].text, "Play")
            compare(rows[5].text, "Online only")
            compare(rows[4].height, 9)
            compare(rows[8].height, 9)
            verify(!rows[4].enabled)
            verify(!rows[5].enabled)   // the state line
            verify(!rows[7].enabled)   // an online-only file has nothing to free
            compare(rows[0].height, 26)
            // Rows lie one under another, as wide as the menu.
            for (var i = 1; i < rows.length; ++i) compare(rows[i].y, rows[i - 1].y + rows[i - 1].height)
            compare(rows[9].width, rows[0].width)

            mouseClick(rows[7])        // disabled: nothing runs, the menu stays
            mouseClick(rows[5])
            compare(root.chosen, [])
            verify(menu.opened)
            mouseClick(rows[6])
            compare(root.chosen, ["keepOffline A001.mov"])
            tryCompare(menu, "opened", false)
        }

        function test_aFolderMenuAndTheReturnKey() {
            var folder = MainWindowValues.item({ id: 9, name: "Dailies", isFolder: true })
            var menu = openMenu(MainWindowValues.itemMenu(folder, false, true))
            var rows = rowsOf(menu)
            compare(rows.map(r => r.objectName), ["entry-open", "entry-reveal", "entry--residency", "entry-keep",
                                                  "entry-online", "entry--send", "entry-share"])
            verify(!rows[1].enabled)   // no way to show it in the file manager
            compare(rows[6].text, "Share (coming soon)")
            verify(!rows[6].enabled)
            keyClick(Qt.Key_Return)
            compare(root.chosen, ["open Dailies"])
        }

        function test_thePopupCarriesItsHostsEnvironment() {
            var item = MainWindowValues.item({ id: 7, name: "a.pdf", badge: "cached" })
            var menu = createTemporaryObject(menuOf, darkHost, { entries: MainWindowValues.itemMenu(item, true, false) })
            menu.open()
            tryCompare(menu, "opened", true)
            verify(menu.background.Environment.dark)
            verify(menu.background.Environment.reduceTransparency)
            verify(menu.contentItem.Environment.dark)
            verify(!root.Environment.dark)
        }

        function test_dividersAsTidyKeepsThem() {
            var file = MainWindowValues.item({ id: 7, name: "brief.pdf", badge: "cached" })
            var all = MainWindowValues.itemMenu(file, true, false)
            var divider = all[4]
            var entries = [divider, all[0], divider, divider, all[1], divider]
            var menu = openMenu(entries)
            var rows = rowsOf(menu)
            compare(rows.map(r => r.objectName), ["entry-open", "entry--residency", "entry-details"])
            compare(MainWindowValues.tidy([divider, divider]).length, 0)
            compare(MainWindowValues.tidy([]).length, 0)
            menu.close()
            var drive = openMenu(MainWindowValues.driveMenu("01HZX", "Work", true, false))
            var driveRows = rowsOf(drive)
            compare(driveRows.map(r => r.text), ["Open in Files", "Share\u2026", "", "Drive settings\u2026"])
            mouseClick(driveRows[3])
            compare(root.chosen, ["page settings"])
            compare(MainWindowValues.driveMenu("", "", false, false).length, 0)
        }
    }
}
