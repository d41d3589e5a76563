import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Columns
import Pelk.MainWindow

// A column row's geometry in both densities, which glyph it leads with, the chevron, the name's
// truncation and tooltip, and what clicks and keys do.
Item {
    id: root
    width: 400
    height: 200

    Component { id: rowMaker; ColumnRow { width: 280 } }

    TestCase {
        name: "ColumnRow"
        when: windowShown

        // The pointer away from every row.
        function init() { mouseMove(root, 395, 195) }
        function make(fields, compact) {
            const row = createTemporaryObject(rowMaker, root, { item: MainWindowValues.item(fields), compact: compact })
            row.Environment.reduceMotion = true
            waitForRendering(Frame.asked(row))
            return row
        }

        function test_geometry_data() {
            return [
                { tag: "roomy", compact: false, height: 40, spacing: 12, glyph: 32 },
                { tag: "compact", compact: true, height: 28, spacing: 8, glyph: 20 },
            ]
        }
        function test_geometry(data) {
            const row = make({ id: 1, name: "Dailies", isFolder: true }, data.compact)
            compare(row.height, data.height)
            compare(findChild(row, "stack").spacing, data.spacing)
            const glyph = findChild(row, "glyph")
            compare(glyph.width, data.glyph)
            compare(glyph.height, data.glyph)
            compare(glyph.mapToItem(row, 0, 0).x, 8)
            const chevron = findChild(row, "chevron")
            verify(chevron.visible)
            compare(chevron.width, 8)
            compare(chevron.mapToItem(row, 0, 0).x + chevron.width, row.width - 8)
        }

        function test_leadingGlyph_data() {
            return [
                { tag: "roomy clip on this device", fields: { name: "a.mov", badge: "pinned" }, compact: false, poster: true },
                { tag: "roomy still on this device", fields: { name: "a.png", badge: "cached" }, compact: false, poster: true },
                { tag: "roomy clip in the cloud", fields: { name: "a.mov", badge: "cloud" }, compact: false, poster: false, symbol: "film", tile: true },
                { tag: "compact clip on this device", fields: { name: "a.mov", badge: "pinned" }, compact: true, poster: false, symbol: "film", tile: false },
                { tag: "roomy audio", fields: { name: "a.wav", badge: "pinned" }, compact: false, poster: false, symbol: "waveform", tile: true },
                { tag: "roomy folder", fields: { name: "F", isFolder: true }, compact: false, poster: false, symbol: "folder", tile: true },
            ]
        }
        function test_leadingGlyph(data) {
            const row = make(Object.assign({ id: 2 }, data.fields), data.compact)
            compare(findChild(row, "poster").active, data.poster)
            compare(findChild(row, "symbol").visible, !data.poster)
            if (data.symbol) compare(findChild(row, "symbol").name, data.symbol)
            if (data.tile !== undefined) compare(findChild(row, "tile").visible, data.tile)
            compare(findChild(row, "chevron").visible, data.fields.isFolder === true)
        }

        function test_longNameTruncatesInTheMiddle() {
            const name = "A very long clip name from the second camera unit, day three, take twelve.mov"
            const row = make({ id: 3, name: name }, false)
            const text = findChild(row, "name")
            compare(text.text, name)
            compare(text.elide, Text.ElideMiddle)
            verify(text.truncated)
            compare(text.maximumLineCount, 1)
            compare(row.Accessible.name, name)
            // The whole name is the tooltip, shown while the row is hovered.
            const tip = findChild(row, "tip")
            compare(tip.text, name)
            compare(tip.shown, false)
            row.hovering = true
            compare(tip.shown, true)
        }

        function test_clicksAndKeys() {
            const row = make({ id: 4, name: "a.mov" }, false)
            let clock = 0
            row.now = function() { return clock }
            row.doubleClickInterval = 400
            let picks = 0, opens = 0
            row.select.connect(function() { ++picks })
            row.open.connect(function() { ++opens })
            mouseClick(row)
            clock = 300
            mouseClick(row)                      // within the interval: open
            compare([picks, opens], [1, 1])
            clock = 1000
            mouseClick(row)
            clock = 1500
            mouseClick(row)                      // further apart: two picks
            compare([picks, opens], [3, 1])
            row.forceActiveFocus()
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Space)
            compare([picks, opens], [4, 2])
        }

        // A right-to-left name keeps to the row's leading edge, by its glyph.
        function test_aRightToLeftNameLeadsLikeAnyOther() {
            const row = make({ id: 1, name: "\u05e9\u05dc\u05d5\u05dd.mov" }, false)
            compare(findChild(row, "name").effectiveHorizontalAlignment, Text.AlignLeft)
        }
    }
}
