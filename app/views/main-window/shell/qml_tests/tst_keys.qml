import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing

// The keyboard across the whole shell (title row, rail, folder, inspector, overlays) at 1280 x 800
// under reduce motion: Tab and Shift+Tab walk the islands in the window's reading order from its
// top-left corner whatever the folder shows, a list or a mosaic is one stop of that walk, and a
// click on an item, the arrows and Return reach the window's open action through the shell.
TestCase {
    id: test
    name: "Keys"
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
            anchors.fill: parent
            Environment.reduceMotion: true
            titleRow: Component { TitleRow { shell: s.shell; defaultsPath: "/nonexistent/defaults.json" } }
            folder: Component { FolderContent { shell: s; defaultsPath: "/nonexistent/defaults.json" } }
            overlays: Component { OverlayLayer { shellView: s } }
            shell: MainWindowShell {
                state: MainWindowState { id: navigation }
                actions: s.recorder.make(false)
                workspace: ({ id: "w1", name: "Atlas", email: "ana@atlas.example", role: "owner" })
                accountName: "Ana Ruiz"
            }
        }
    }

    function mw(fields) { return MainWindowValues.item(fields) }
    readonly property var drive: ({ id: "d1", name: "Studio", colour: "cobalt", mounted: true })
    readonly property var papers: [{ id: 11, name: "Notes.pdf" }, { id: 12, name: "Budget.xlsx" }, { id: 13, name: "Cut.txt" },
                                   { id: 14, name: "Plan.txt" }]
    readonly property var stills: [{ id: 21, name: "A.jpg", badge: "pinned" }, { id: 22, name: "B.jpg", badge: "pinned" },
                                   { id: 23, name: "C.jpg", badge: "pinned" }]
    function pageOf(items, picked) {
        return { drive: test.drive, trail: [], phase: "loaded", items: items.map(mw), picked: picked || "" }
    }
    function make(page, inspect) {
        const s = createTemporaryObject(shellOf, test)
        verify(s)
        s.shell.drives = [test.drive, { id: "d2", name: "Archive", colour: "moss", mounted: true }]
        s.shell.page = page
        if (inspect !== undefined) {
            s.state.selection = inspect
            s.state.inspector = true
        }
        waitForRendering(Frame.asked(s))
        return s
    }

    // The islands a focused item can belong to, innermost first.
    readonly property var places: ["windowBarIsland", "viewBarIsland", "drivesIsland", "utilityIsland", "alertsSlot",
                                   "itemList", "marquee", "columnBrowser", "folderContent", "inspectorLayer", "overlaySlot"]
    function placeOf(item) {
        for (let at = item; at; at = at.parent) if (places.indexOf(at.objectName) >= 0) return at.objectName
        return "elsewhere"
    }
    // The places Tab (or Shift+Tab) reaches from nothing focused, once around, each run of stops
    // in one place counted once; and how many stops each place had.
    function walk(s, backwards) {
        test.forceActiveFocus()
        const order = [], stops = {}
        let first = null
        for (let i = 0; i < 80; ++i) {
            if (backwards) keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            else keyClick(Qt.Key_Tab)
            const now = test.Window.window.activeFocusItem
            if (now === first) break
            if (first === null) first = now
            const place = placeOf(now)
            stops[place] = (stops[place] || 0) + 1
            if (order[order.length - 1] !== place) order.push(place)
        }
        return { order: order, stops: stops }
    }

    function test_tab_walks_the_islands_in_reading_order_data() {
        return [
            { tag: "a list", items: test.papers, picked: "list", content: "itemList" },
            { tag: "a mosaic", items: test.stills, picked: "", content: "marquee" },
            { tag: "columns", items: test.papers, picked: "columns", content: "columnBrowser" },
        ]
    }
    function test_tab_walks_the_islands_in_reading_order(data) {
        const s = make(pageOf(data.items, data.picked), data.items[1].id)
        const forwards = walk(s, false)
        // The content's own header and foot come before and after its items where it has them.
        const content = forwards.order.filter(p => p === "folderContent" || p === data.content)
        verify(content.indexOf(data.content) >= 0, JSON.stringify(forwards.order))
        const islands = forwards.order.map(p => p === data.content ? "folderContent" : p)
                                      .filter((p, i, all) => i === 0 || all[i - 1] !== p)
        compare(islands, ["windowBarIsland", "viewBarIsland", "drivesIsland", "utilityIsland", "folderContent",
                          "inspectorLayer"])
        const backwards = walk(s, true)
        const back = backwards.order.map(p => p === data.content ? "folderContent" : p)
                                    .filter((p, i, all) => i === 0 || all[i - 1] !== p)
        compare(back, ["inspectorLayer", "folderContent", "utilityIsland", "drivesIsland", "viewBarIsland",
                       "windowBarIsland"])
        // A list or a mosaic is one stop, however many items it shows.
        if (data.content !== "columnBrowser") compare(forwards.stops[data.content], 1)
    }

    // The items are drawn in the page's order (newest first, then by name): the click is on the
    // first drawn and the arrow goes to the second.
    function test_a_click_then_the_arrows_and_return_open_through_the_shell_data() {
        return [
            { tag: "a list", items: test.papers, picked: "list", view: "itemList", key: Qt.Key_Down },
            { tag: "a mosaic", items: test.stills, picked: "", view: "marquee", key: Qt.Key_Right },
        ]
    }
    function test_a_click_then_the_arrows_and_return_open_through_the_shell(data) {
        const s = make(pageOf(data.items, data.picked))
        const view = findChild(s, data.view)
        verify(view)
        // The list holds the folder's shared items, which it reads through at(); a mosaic an array.
        const drawn = []
        for (let i = 0; i < view.items.length; ++i) drawn.push(view.at !== undefined ? view.at(i) : view.items[i])
        compare(drawn.length, data.items.length)
        const rows = []
        const walkItems = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i]
                if (c.item !== undefined && c.item !== null && c.item.id === drawn[0].id && typeof c.click === "function")
                    rows.push(c)
                walkItems(c)
            }
        }
        walkItems(view)
        verify(rows.length === 1, "the clicked item's tile or row")
        mouseClick(rows[0])
        compare(s.state.selection, drawn[0].id)
        keyClick(data.key)
        compare(s.state.selection, drawn[1].id)
        s.recorder.clear()
        keyClick(Qt.Key_Return)
        compare(s.recorder.calls, ["openFile " + drawn[1].name])
    }
}
