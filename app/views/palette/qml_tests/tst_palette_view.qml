import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Palette

// PaletteView and PaletteRow headless: the palette's sizes, the keyboard over rows of several
// sections, the name's highlight, the poses by motion setting, and the rows' stagger.
Item {
    id: root
    width: 800
    height: 1000

    function rows(count, from, title) {
        const items = []
        for (let i = 0; i < count; ++i)
            items.push({ row: from + i, id: "drive-a.sock/" + (from + i), name: "Shot " + (from + i), detail: "Renders, 1 MB",
                         isFolder: false, badge: "", drive: title })
        return { title: title, items: items }
    }

    Component {
        id: maker
        PaletteView {
            id: v
            property var opened: []
            property int closes: 0
            property int exits: 0
            presented: true
            onQueryEdited: function(text) { v.query = text }
            onSelectionPicked: function(index) { v.selection = index }
            onOpen: function(index) { v.opened = v.opened.concat([index]) }
            onClose: v.closes += 1
            onExited: v.exits += 1
        }
    }
    Component {
        id: rowMaker
        PaletteRow { width: 560 }
    }

    function named(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = named(item.children[i], name)
            if (found) return found
        }
        return null
    }
    function all(item, name, out) {
        if (!item) return out
        if (item.objectName === name && item.visible) out.push(item)
        for (let i = 0; i < item.children.length; ++i) all(item.children[i], name, out)
        return out
    }

    TestCase {
        name: "PaletteView"
        when: windowShown

        function init() { root.Environment.motionStill = true }
        function cleanup() {
            root.Environment.motionStill = false
            root.Environment.reduceMotion = false
        }

        function test_sizes() {
            const v = createTemporaryObject(maker, root, { sections: [rows(3, 0, "Studio")] })
            waitForRendering(Frame.asked(v))
            compare(v.width, 640)
            compare(named(v, "searchRow").height, 56)
            compare(named(v, "footer").height, 40)
            const rowItems = all(v, "row", [])
            compare(rowItems.length, 3)
            for (const r of rowItems) verify(r.height >= 48, "a row is at least 48 high")
            // A long list stops at 440 and scrolls; a short one makes the palette shorter.
            const shortHeight = v.implicitHeight
            v.sections = [rows(12, 0, "Studio"), rows(12, 12, "Archive")]
            waitForRendering(Frame.asked(v))
            compare(named(v, "results").height, 440)
            verify(v.implicitHeight > shortHeight)
            compare(v.implicitHeight, 56 + 1 + 440 + 1 + 40)
        }

        function test_keyboard_data() {
            return [
                { tag: "down from the last wraps to the first", counts: [3], from: 2, key: Qt.Key_Down, to: 0 },
                { tag: "up from the first wraps to the last", counts: [3], from: 0, key: Qt.Key_Up, to: 2 },
                { tag: "down crosses into the next section", counts: [4, 2], from: 3, key: Qt.Key_Down, to: 4 },
                { tag: "no rows: down does nothing", counts: [], from: 0, key: Qt.Key_Down, to: 0 },
                { tag: "no rows: up does nothing", counts: [], from: 0, key: Qt.Key_Up, to: 0 },
            ]
        }
        function test_keyboard(data) {
            const sections = []
            let from = 0
            for (let i = 0; i < data.counts.length; ++i) {
                sections.push(rows(data.counts[i], from, "Drive " + i))
                from += data.counts[i]
            }
            const v = createTemporaryObject(maker, root, { sections: sections, selection: data.from })
            waitForRendering(Frame.asked(v))
            v.field.forceActiveFocus()
            keyClick(data.key)
            compare(v.selection, data.to)
            compare(v.field.text, "", "the arrow went no further than the palette")
        }

        function test_returnAndEscape() {
            const v = createTemporaryObject(maker, root, { sections: [rows(4, 0, "Studio"), rows(2, 4, "Archive")], selection: 4 })
            waitForRendering(Frame.asked(v))
            v.field.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(v.opened, [4])
            // The results shrank under the selection: Return opens nothing.
            v.sections = [rows(2, 0, "Studio")]
            keyClick(Qt.Key_Return)
            compare(v.opened, [4])
            keyClick(Qt.Key_Escape)
            compare(v.closes, 1)
            keyClick(Qt.Key_A)
            compare(v.query, "a", "typing goes to the field")
        }

        function test_highlight_data() {
            return [
                { tag: "case ignored", name: "Quarterly report", query: "REP", marked: "rep" },
                { tag: "a trailing space is searched for", name: "Quarterly report", query: "REP ", marked: "" },
                { tag: "only the first occurrence", name: "rep and rep", query: "rep", marked: "rep" },
                { tag: "no query", name: "Quarterly report", query: "", marked: "" },
            ]
        }
        function test_highlight(data) {
            const r = createTemporaryObject(rowMaker, root, { item: { name: data.name, detail: "", isFolder: false, badge: "" }, query: data.query })
            const text = named(r, "name").text
            const marks = text.match(/<font color="[^"]*">([^<]*)<\/font>/g) || []
            if (data.marked === "") compare(marks.length, 0)
            else {
                compare(marks.length, 1)
                verify(marks[0].indexOf(">" + data.marked + "<") >= 0, text)
                compare(r.matchAt, data.name.toLowerCase().indexOf(data.marked))
            }
        }

        function test_tooltipAndEnterCap() {
            const withPath = createTemporaryObject(rowMaker, root, { item: { name: "a.txt", path: "/run/pelk/x/a.txt", badge: "" }, selected: true })
            compare(withPath.help, "/run/pelk/x/a.txt")
            verify(named(withPath, "enter").visible)
            const without = createTemporaryObject(rowMaker, root, { item: { name: "a.txt", badge: "" } })
            compare(without.help, "a.txt")
            verify(!named(without, "enter").visible)
        }

        function test_poses_data() {
            return [
                { tag: "still", still: true, reduce: false, opacity: 1, blur: 0, scale: 1 },
                { tag: "reduce motion", still: false, reduce: true, opacity: 0, blur: 0, scale: 1 },
                { tag: "motion", still: false, reduce: false, opacity: 0, blur: 6, scale: 0.97 },
            ]
        }
        function test_poses(data) {
            root.Environment.motionStill = data.still
            root.Environment.reduceMotion = data.reduce
            const v = createTemporaryObject(maker, root, { presented: false })
            compare(v.shown, false)
            compare(v.poseOpacity, data.opacity)
            compare(v.poseBlur, data.blur)
            compare(v.poseScale, data.scale)
            v.presented = true
            compare(v.shown, true)
            compare(v.poseOpacity, 1)
            compare(v.poseBlur, 0)
            compare(v.poseScale, 1)
            // Leaving: the exit is reported once its fade has ended.
            v.presented = false
            tryCompare(v, "exits", 1)
        }

        function test_nothingRepeatsTheText() {
            const v = createTemporaryObject(maker, root, { nothing: true, query: " Reel 7" })
            waitForRendering(Frame.asked(v))
            const empty = named(v, "nothing").item
            compare(empty.title, "Nothing matches \u201c Reel 7\u201d")
        }

        function test_stagger() {
            root.Environment.motionStill = false
            const v = createTemporaryObject(maker, root, { sections: [rows(4, 0, "Studio"), rows(6, 4, "Archive")] })
            const settles = all(v, "settle", [])
            compare(settles.length, 10)
            for (let i = 0; i < settles.length; ++i)
                fuzzyCompare(settles[i].delay, 0.12 + 0.04 * Math.min(i, 6), 1e-9)
        }
    }
}
