import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Tray

// The badge legend: closed it is its label alone; the label opens it onto the seven rows in the
// badges' order, none for in use, 8 below the label and 8 apart, each sentence wrapped whole
// inside a narrow column; the label closes it again, by pointer or by key.
Item {
    id: root
    width: 440
    height: 900

    Component { id: legendOf; BadgeLegend { x: 8; y: 8 } }

    TestCase {
        name: "BadgeLegend"
        when: windowShown

        function make(width) {
            const legend = createTemporaryObject(legendOf, root, { width: width })
            verify(legend)
            waitForRendering(Frame.asked(legend))
            return legend
        }
        function rowsOf(legend) {
            const rows = []
            for (let i = 0; i < legend.rows.children.length; ++i) {
                const child = legend.rows.children[i]
                if (child.objectName.startsWith("row-")) rows.push(child)
            }
            return rows
        }

        function test_closed_it_is_only_its_label() {
            const legend = make(424)
            verify(!legend.open)
            compare(findChild(legend, "labelText").text, "What the badges mean")
            verify(!legend.rows.visible)
            compare(legend.implicitHeight, legend.label.implicitHeight)
        }

        function test_open_the_seven_rows_in_order() {
            const legend = make(424)
            mouseClick(legend.label)
            verify(legend.open)
            verify(legend.rows.visible)
            waitForRendering(Frame.asked(legend))
            const rows = rowsOf(legend)
            compare(rows.map(r => r.objectName), ["row-pinned", "row-cached", "row-cloud", "row-downloading", "row-uploading",
                                                  "row-failed", "row-remoteUpload"])
            compare(findChild(legend, "row-inUse"), null)
            compare(findChild(rows[0], "title").text, "Kept offline")
            compare(findChild(rows[0], "explanation").text, "Kept on this device on purpose. Only you clear it.")
            compare(findChild(rows[6], "title").text, "Uploading from another device")
            compare(legend.rows.y - legend.label.height, 8)
            for (let i = 0; i < rows.length; ++i) {
                const image = findChild(rows[i], "image")
                compare(image.width, 14)
                compare(image.height, 14)
                compare(image.badge, rows[i].objectName.substring(4))
                compare(findChild(rows[i], "title").font.bold, true)
                if (i > 0) compare(rows[i].y - rows[i - 1].y - rows[i - 1].height, 8)
            }
            mouseClick(legend.label)
            verify(!legend.open)
            waitForRendering(Frame.asked(legend))
            compare(legend.implicitHeight, legend.label.implicitHeight)
        }

        function test_the_sentences_wrap_and_are_never_cut() {
            const legend = make(200)
            legend.open = true
            waitForRendering(Frame.asked(legend))
            for (const row of rowsOf(legend)) {
                const title = findChild(row, "title")
                const explanation = findChild(row, "explanation")
                verify(explanation.lineCount > 1, row.objectName)
                verify(!explanation.truncated, row.objectName)
                verify(explanation.height >= explanation.contentHeight, row.objectName)
                compare(explanation.x, title.x)
                compare(explanation.y - title.y - title.height, 4)
                const right = explanation.mapToItem(legend, explanation.width, 0).x
                verify(right <= legend.width, row.objectName)
                compare(explanation.mapToItem(row, 0, 0).x, 14 + 12)
            }
            // The rows stand below one another, each as tall as its words.
            const rows = rowsOf(legend)
            const last = rows[rows.length - 1]
            verify(legend.height >= legend.rows.y + last.y + last.height)
        }

        function test_the_keyboard_opens_and_closes_it() {
            const legend = make(424)
            legend.label.forceActiveFocus()
            keyClick(Qt.Key_Space)
            verify(legend.open)
            keyClick(Qt.Key_Space)
            verify(!legend.open)
        }
    }
}
