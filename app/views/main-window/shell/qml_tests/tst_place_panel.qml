import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell

// The place panel where the shell puts it (1176 x 720 below the title row) over a drive's trash
// longer than the panel: the stack scrolls to its last row, which then stands clear of the panel's
// foot by the room left for the transfers pill; a short trash fits and does not move.
TestCase {
    id: test
    name: "PlacePanel"
    width: 1176
    height: 720
    visible: true
    when: windowShown

    readonly property double now: Date.UTC(2026, 2, 3, 16, 5, 0)

    function deleted(id) {
        return { fileID: String(id), size: 1500000, deletedAt: test.now - 3600000,
                 expires: Math.round(test.now / 1000 + 86400 * 20), flags: 0, actor: "",
                 path: "/Film/Take " + id + ".mov" }
    }

    Component {
        id: panelOf
        PlacePanel {
            id: p
            width: 1176
            height: 720
            property var rows: []
            places: QtObject {
                readonly property string page: "trash"
                readonly property var trashDrive: ({ id: "studio", name: "Studio", mounted: true, image: "" })
                readonly property QtObject trash: QtObject {
                    readonly property var trash: MainWindowValues.trash({ rows: p.rows, window: 2592000 })
                    function restore(row) {}
                    function shown() {}
                }
                function viewNamed(name) { return "" }
            }
        }
    }

    function panelWith(count) {
        const rows = []
        for (let i = 1; i <= count; ++i) rows.push(deleted(i))
        const panel = createTemporaryObject(panelOf, test, { rows: rows })
        verify(panel)
        waitForRendering(Frame.asked(panel))
        return panel
    }

    function plates(panel) {
        const page = findChild(panel, "trashPage")
        const column = findChild(page, "rows")
        const out = []
        for (let i = 0; i < column.children.length; ++i)
            if (column.children[i].row !== undefined) out.push(column.children[i])
        return out
    }

    function test_aLongTrashScrollsToItsLastRow() {
        const panel = panelWith(30)
        const scroll = findChild(panel, "placeScroll")
        const rows = plates(panel)
        compare(rows.length, 30)
        const last = rows[rows.length - 1]
        verify(last.mapToItem(panel, 0, last.height).y > panel.height, "the last row starts below the panel")
        scroll.contentY = scroll.contentHeight - scroll.height
        waitForRendering(Frame.asked(panel))
        const foot = last.mapToItem(panel, 0, last.height).y
        verify(foot <= panel.height - 96, "the last row's foot " + foot + " stands clear of the pill's room")
        verify(foot > panel.height - 96 - 24, "and the stack ends there, " + foot)
    }

    function test_aShortTrashFitsWithoutScrolling() {
        const panel = panelWith(2)
        const scroll = findChild(panel, "placeScroll")
        verify(scroll.contentHeight <= scroll.height)
        mouseDrag(scroll, 600, 400, 0, -300)
        compare(scroll.contentY, 0)
    }
}
