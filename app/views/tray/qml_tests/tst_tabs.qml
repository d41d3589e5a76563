import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Tray

// TrayTabs: four equal tabs in a well, their chips and tooltips from the counts, the selection
// written by a click and the pill under the selected tab.
Item {
    id: root
    width: 440
    height: 200

    Component { id: stripMaker; TrayTabs { width: 440 } }

    TestCase {
        name: "TrayTabs"
        when: windowShown

        function make(props) {
            const strip = createTemporaryObject(stripMaker, root, props || {})
            verify(strip)
            strip.Environment.reduceMotion = true
            waitForRendering(Frame.asked(strip))
            return strip
        }
        function label(strip, tab) { return findChild(strip, "label-" + tab) }
        function sameColour(a, b) {
            return Math.abs(a.r - b.r) < 1 / 255 && Math.abs(a.g - b.g) < 1 / 255 && Math.abs(a.b - b.b) < 1 / 255
                && Math.abs(a.a - b.a) < 1 / 255
        }

        function test_layout() {
            const strip = make()
            const well = findChild(strip, "well")
            compare(well.x, 8)
            compare(well.width, 424)
            compare(well.radius, 10)
            compare(strip.height, well.height)
            const tabs = ["activity", "drives", "share", "trash"]
            const titles = ["Activity", "Drives", "Share", "Trash"]
            let x = 8 + 4
            for (let i = 0; i < 4; ++i) {
                const tab = strip.tabAt(i)
                compare(tab.objectName, "tab-" + tabs[i])
                compare(findChild(label(strip, tabs[i]), "title").text, titles[i])
                const at = tab.mapToItem(strip, 0, 0)
                compare(at.x, x)
                compare(at.y, 4)
                verify(tab.height >= 28)
                compare(tab.width, (424 - 8 - 12) / 4)
                compare(tab.radius, 8)
                x += tab.width + 4
            }
            compare(x - 4, 8 + 424 - 4)
        }

        function test_counts_data() {
            return [
                { tag: "one on drives", counts: { drives: 1 }, tab: "drives", chip: "1", help: "Drives, 1" },
                { tag: "missing", counts: {}, tab: "drives", chip: null, help: "Drives" },
                { tag: "zero", counts: { trash: 0 }, tab: "trash", chip: null, help: "Trash" },
                { tag: "negative", counts: { share: -2 }, tab: "share", chip: null, help: "Share" },
                { tag: "many on trash", counts: { trash: 12 }, tab: "trash", chip: "12", help: "Trash, 12" },
            ]
        }
        function test_counts(data) {
            const strip = make({ counts: data.counts })
            const chip = findChild(label(strip, data.tab), "chip")
            compare(chip.visible, data.chip !== null)
            if (data.chip !== null) compare(chip.count, Number(data.chip))
            const index = ["activity", "drives", "share", "trash"].indexOf(data.tab)
            compare(strip.tabAt(index).help, data.help)
            compare(strip.tabAt(index).Accessible.name, data.help)
        }

        function test_selection() {
            const strip = make()
            const p = strip.Environment.palette
            compare(strip.selection, "activity")
            verify(sameColour(findChild(label(strip, "activity"), "title").color, p.ink))
            verify(sameColour(findChild(label(strip, "share"), "title").color, p.ink2))
            mouseClick(strip.tabAt(2))
            compare(strip.selection, "share")
            verify(sameColour(findChild(label(strip, "share"), "title").color, p.ink))
            verify(sameColour(findChild(label(strip, "activity"), "title").color, p.ink2))
            verify(strip.tabAt(2).Accessible.selected)
            // Reduce motion: the pill jumps under the new tab.
            compare(strip.pill.x, strip.tabAt(2).mapToItem(strip, 0, 0).x)
            compare(strip.pill.width, strip.tabAt(2).width)
            compare(strip.pill.radius, 8)
        }

        function test_pillGlides() {
            const strip = make()
            strip.Environment.reduceMotion = false
            const from = strip.pill.x
            mouseClick(strip.tabAt(3))
            const to = strip.tabAt(3).mapToItem(strip, 0, 0).x
            verify(strip.pill.x < to)
            tryCompare(strip.pill, "x", to)
            verify(from < to)
        }

        function test_longTitlesTighten() {
            // A narrow strip: the titles shrink to fit (down to three quarters) rather than spill.
            const strip = make({ width: 300, counts: { trash: 888 } })
            for (const tab of ["activity", "trash"]) {
                const title = findChild(label(strip, tab), "title")
                verify(title.width <= label(strip, tab).width - 8)
                verify(title.contentWidth <= title.width + 0.5, tab)
            }
        }
    }
}
