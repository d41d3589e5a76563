import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Tray

// TrayRow's slots, size, hover fill and tooltip; the transfer glyph's forms; Percent; the footer and
// the empty state.
Item {
    id: root
    width: 440
    height: 400

    Component {
        id: rowMaker
        TrayRow {
            id: row
            width: 424
            title: "report.pdf"
            leading: Component { Rectangle { width: 16; height: 16 } }
            detail: Component { TrayDetailLine { tag: "Studio"; text: "2 MB of 4 MB" } }
            // A control that shows only under the pointer, beside one always there.
            trailing: Component {
                Row {
                    spacing: 12
                    Rectangle { objectName: "always"; width: 48; height: 4 }
                    Rectangle { objectName: "onHover"; visible: row.hovered; width: 20; height: 20 }
                }
            }
        }
    }
    Component { id: glyphMaker; TransferGlyph {} }
    Component { id: percentMaker; Percent {} }
    Component { id: footerMaker; TrayFooter { width: 440 } }
    Component { id: emptyMaker; TrayEmpty { width: 424; symbol: "trash"; title: "Trash is empty"; message: "Files you delete from a drive stay here for 30 days, then they are gone for good from every device." } }

    TestCase {
        name: "TrayRows"
        when: windowShown

        function make(component, props) {
            const item = createTemporaryObject(component, root, props || {})
            verify(item)
            item.Environment.reduceMotion = true
            waitForRendering(Frame.asked(item))
            return item
        }
        // The pointer away from every row.
        function init() { mouseMove(root, 435, 395) }
        function sameColour(a, b) {
            return Math.abs(a.r - b.r) < 1 / 255 && Math.abs(a.g - b.g) < 1 / 255 && Math.abs(a.b - b.b) < 1 / 255
                && Math.abs(a.a - b.a) < 1 / 255
        }

        function test_slots() {
            const row = make(rowMaker)
            compare(row.height, 48)
            const leading = row.leadingSlot
            compare(leading.mapToItem(row, 0, 0).x, 8)
            compare(leading.width, 32)
            compare(leading.height, 32)
            compare(leading.mapToItem(row, 0, 0).y, 8)
            compare(row.titleText.mapToItem(row, 0, 0).x, 8 + 32 + 12)
            const trailing = row.trailingSlot
            compare(trailing.mapToItem(row, 0, 0).x + trailing.width, 424 - 8)
            compare(trailing.width, 48)
            verify(row.titleText.mapToItem(row, 0, 0).x + row.titleText.width + 8 + 12 <= trailing.mapToItem(row, 0, 0).x + 0.5)
            compare(findChild(row, "tag").text, "Studio")
        }

        function test_hover() {
            const row = make(rowMaker)
            const fill = findChild(row, "hoverFill")
            compare(fill.radius, 10)
            compare(fill.color, Qt.rgba(0, 0, 0, 0))
            compare(findChild(row, "onHover").visible, false)
            compare(row.tooltip, "report.pdf")
            mouseMove(row, 200, 24)
            verify(row.hovered)
            verify(sameColour(fill.color, row.Environment.palette.stateHover))
            // The trailing controls follow the pointer, and the slot widens to hold them.
            compare(findChild(row, "onHover").visible, true)
            tryCompare(row.trailingSlot, "width", 48 + 12 + 20)
            mouseMove(root, 430, 390)
            verify(!row.hovered)
            compare(findChild(row, "onHover").visible, false)
            row.help = "Studio: /Reports/report.pdf"
            compare(row.tooltip, "Studio: /Reports/report.pdf")
        }

        function test_longTitleGivesWay() {
            const row = make(rowMaker, { title: "a-report-with-a-very-long-name-that-goes-on-and-on-and-on-and-on-and-on.pdf" })
            verify(row.titleText.truncated)
            compare(row.titleText.elide, Text.ElideMiddle)
            compare(row.trailingSlot.width, 48)
            compare(row.trailingSlot.mapToItem(row, 0, 0).x + 48, 424 - 8)
            verify(row.titleText.mapToItem(row, 0, 0).x + row.titleText.width <= row.trailingSlot.mapToItem(row, 0, 0).x - 20 + 0.5)
        }

        function test_footerDrawsNoFillOfItsOwn() {
            const footer = make(footerMaker)
            const row = footer.button.contentItem
            compare(row.title, "Open PELK DRIVE")
            compare(footer.button.radius, 10)
            verify(row.inButton)
            compare(findChild(row, "keyCap").text, "Ctrl+O")
            mouseMove(footer.button, 100, 20)
            verify(row.hovered)
            compare(findChild(row, "hoverFill").color, Qt.rgba(0, 0, 0, 0))
            verify(footer.button.hoverLook)
            compare(footer.height, 48 + 8)
        }

        function test_glyph_data() {
            return [
                { tag: "upload 0 of 100", fields: { size: 100, local: 100, owed: 100 }, badge: "uploading", progress: 0, paused: false, percent: "0%" },
                { tag: "size 0", fields: { size: 0 }, badge: "downloading", progress: 1, paused: false, percent: "100%" },
                { tag: "halted download, paused", fields: { size: 100, local: 40, flags: 0x20, stop: 1 }, badge: "downloading", progress: 0.4, paused: true, percent: "40%" },
                { tag: "halted download, sign-in", fields: { size: 100, local: 40, flags: 0x20, stop: 2 }, badge: "failed" },
                { tag: "halted download, no space", fields: { size: 100, local: 40, flags: 0x20, stop: 3 }, badge: "failed" },
                { tag: "halted download, no reason", fields: { size: 100, local: 40, flags: 0x20 }, badge: "failed" },
                { tag: "cloud not answering", fields: { size: 100, local: 40, flags: 0x60 }, badge: "downloading", progress: 0.4, paused: true, percent: "40%" },
                { tag: "landing, waiting", fields: { size: 100, local: 100, owed: 100, landing: { state: "waiting", prepared: 0 } }, badge: "uploading", paused: true },
                { tag: "landing, full", fields: { size: 100, local: 100, owed: 100, landing: { state: "full", prepared: 0 } }, badge: "failed" },
                { tag: "landing, kept", fields: { size: 100, local: 100, owed: 100, landing: { state: "kept", prepared: 0 } }, badge: "failed" },
                { tag: "sign-in ended", fields: { size: 100, local: 40, flags: 0x20, stop: 2, sessionEnded: true }, badge: "failed" },
            ]
        }
        function test_glyph(data) {
            const transfer = TrayValues.transfer(Object.assign({ drive: "Studio", fileID: 1, path: "/a.bin" }, data.fields))
            const glyph = make(glyphMaker, { transfer: transfer })
            compare(glyph.badge, data.badge)
            compare(glyph.width, 16)
            if (data.badge === "failed") {
                compare(glyph.progress, undefined)
                compare(glyph.paused, false)
                return
            }
            compare(glyph.paused, data.paused)
            if (data.progress !== undefined) {
                verify(Math.abs(glyph.progress - data.progress) < 1e-9)
                compare(TrayValues.percentText(transfer.fraction), data.percent)
            }
        }

        function test_percent_data() {
            return [
                { tag: "below 0", fraction: -0.5, text: "0%" },
                { tag: "0.999", fraction: 0.999, text: "99%" },
                { tag: "0.29", fraction: 0.29, text: "29%" },
                { tag: "1", fraction: 1, text: "100%" },
                { tag: "above 1", fraction: 3, text: "100%" },
            ]
        }
        function test_percent(data) {
            const percent = make(percentMaker, { fraction: data.fraction })
            compare(percent.text, data.text)
            verify(percent.width >= 40)
            compare(percent.horizontalAlignment, Text.AlignRight)
        }

        function test_empty() {
            const empty = make(emptyMaker)
            const symbol = findChild(empty, "symbol")
            const title = findChild(empty, "title")
            const message = findChild(empty, "message")
            compare(symbol.name, "trash")
            compare(symbol.mapToItem(empty, 0, 0).y, 24)
            compare(symbol.mapToItem(empty, 0, 0).x + symbol.width / 2, 424 / 2)
            compare(title.mapToItem(empty, 0, 0).y, 24 + symbol.height + 8)
            compare(message.mapToItem(empty, 0, 0).y, title.mapToItem(empty, 0, 0).y + title.height + 8)
            compare(message.mapToItem(empty, 0, 0).x, 24)
            compare(message.width, 424 - 48)
            verify(message.lineCount >= 2)
            compare(empty.height, message.mapToItem(empty, 0, 0).y + message.height + 24)
        }

        // A right-to-left file name keeps to the row's leading edge, by its glyph, as its detail does.
        function test_aRightToLeftTitleLeadsLikeAnyOther() {
            const row = make(rowMaker, { title: "\u0645\u0631\u062d\u0628\u0627.pdf" })
            compare(row.titleText.effectiveHorizontalAlignment, Text.AlignLeft)
        }
    }
}
