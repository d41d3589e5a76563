import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow

// Names from other computers, drawn by the list's row (its label and its tip), the inspector and
// the trash page: a right-to-left override, a line break and the other characters that would make
// the drawn name differ from the real one are drawn as escapes, and every other name as it is.
Item {
    id: root
    width: 1000
    height: 700

    readonly property double now: Date.UTC(2026, 2, 3, 16, 5, 0)
    readonly property var drive: ({ id: "studio", name: "Studio", mounted: true, image: "" })

    Component { id: rowOf; ItemRow { width: 960 } }
    Component { id: inspectorOf; Inspector { now: function() { return new Date(root.now) } } }
    Component { id: trashOf; DriveTrashPage { width: 640; drive: root.drive } }

    TestCase {
        name: "ShownNames"
        when: windowShown

        function make(component, props) {
            const made = createTemporaryObject(component, root, props)
            verify(made)
            made.Environment.reduceMotion = true
            waitForRendering(Frame.asked(made))
            return made
        }
        function trashRowName(page) {
            const column = findChild(page, "rows")
            for (let i = 0; i < column.children.length; ++i) {
                if (column.children[i].row !== undefined) return findChild(column.children[i], "name").text
            }
            return undefined
        }

        function test_a_name_draws_as_it_is_on_disk_data() {
            return [
                { tag: "right-to-left override", name: "invoice\u202egpj.exe", shown: "invoice\\u{202E}gpj.exe" },
                { tag: "line break", name: "line one\nline two.txt", shown: "line one\\nline two.txt" },
                { tag: "isolates and marks", name: "a\u2067b\u2069\u200f.txt", shown: "a\\u{2067}b\\u{2069}\\u{200F}.txt" },
                { tag: "tab and carriage return", name: "a\tb\r.txt", shown: "a\\tb\\r.txt" },
                { tag: "paragraph separator", name: "one\u2029two", shown: "one\\u{2029}two" },
                { tag: "the mount's substitutes", name: "a\uf022b.txt", shown: "a\uf022b.txt" },
                { tag: "hebrew", name: "\u05e9\u05dc\u05d5\u05dd.txt", shown: "\u05e9\u05dc\u05d5\u05dd.txt" },
                { tag: "plain", name: "Notes.txt", shown: "Notes.txt" },
            ]
        }
        function test_a_name_draws_as_it_is_on_disk(data) {
            const item = MainWindowValues.item({ id: 7, name: data.name, size: 1200, badge: "cloud" })
            compare(item.name, data.name)
            compare(item.shownName, data.shown)

            const row = make(rowOf, { item: item })
            compare(findChild(row, "name").text, data.shown)
            row.hovering = true
            compare(findChild(row, "tip").text, data.shown)

            const inspector = make(inspectorOf, { item: item, page: { drive: root.drive, trail: [] } })
            compare(findChild(inspector, "name").text, data.shown)

            const trash = make(trashOf, { trash: MainWindowValues.trash({
                rows: [{ fileID: "7", size: 1500000, deletedAt: root.now - 3600000,
                         expires: Math.round(root.now / 1000 + 86400), flags: 0, actor: "",
                         path: "/Film/" + data.name }],
                note: "", window: 2592000 }) })
            trash.now = new Date(root.now)
            waitForRendering(Frame.asked(trash))
            compare(trashRowName(trash), data.shown)
        }
    }
}
