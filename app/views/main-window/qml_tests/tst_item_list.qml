import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow

// A folder as a list: the columns of row and header line up, the picture column follows the list's
// clips, what each cell says, how clicks and keys reach the owner, which row is lit, that a long
// list makes only the rows shown, and the keyboard: a click gives it, the arrows select and carry
// it row by row (into rows not made yet, once the owner scrolls), Return opens the row it is on,
// the ring shows only where the keyboard brought it, and the list is one Tab stop.
Item {
    id: root
    width: 1000
    height: 700

    Component { id: rowMaker; ItemRow { width: 960 } }
    Component { id: headerMaker; ListHeader { width: 960 } }
    Component { id: listMaker; ItemList { width: 960; property var log } }

    readonly property var noon: new Date(2025, 4, 14, 12, 0)
    function anItem(fields) { return MainWindowValues.item(fields) }
    function aClip(id, name) { return anItem({ id: id, name: name || "A001_C00" + id + ".mov", size: 48000000, badge: "pinned" }) }
    function aFolder(id, name) { return anItem({ id: id, name: name || "Day " + id, isFolder: true }) }
    function aDoc(id, name) { return anItem({ id: id, name: name || "Notes " + id + ".txt", size: 1200, badge: "cloud" }) }

    TestCase {
        name: "ItemList"
        when: windowShown

        // The pointer away from every row.
        function init() { mouseMove(root, 995, 695) }

        function makeRow(props) {
            const row = createTemporaryObject(rowMaker, root, props)
            verify(row)
            row.Environment.reduceMotion = true
            waitForRendering(Frame.asked(row))
            return row
        }
        function makeList(props) {
            const list = createTemporaryObject(listMaker, root, props)
            verify(list)
            list.Environment.reduceMotion = true
            waitForRendering(Frame.asked(list))
            return list
        }
        function rowsOf(list) {
            const view = findChild(list, "rows")
            const out = []
            for (let i = 0; i < view.count; ++i) {
                const row = view.itemAtIndex(i)
                if (row) out.push(row)
            }
            return out
        }
        function xIn(part, host) { return part.mapToItem(host, 0, 0).x }
        function sameColour(a, b) {
            return Math.abs(a.r - b.r) < 1 / 255 && Math.abs(a.g - b.g) < 1 / 255 && Math.abs(a.b - b.b) < 1 / 255
                && Math.abs(a.a - b.a) < 1 / 255
        }

        function test_columns_data() {
            return [
                { tag: "with frames", frames: true, compact: false, picture: 64, state: 144, fixed: true },
                { tag: "without frames", frames: false, compact: false, picture: 32, state: 144, fixed: true },
                { tag: "compact", frames: true, compact: true, picture: 32, state: 20, fixed: false },
            ]
        }
        function test_columns(data) {
            const row = makeRow({ item: aDoc(1), frames: data.frames, compact: data.compact })
            compare(row.height, 48)
            const picture = findChild(row, "picture")
            compare(xIn(picture, row), 8)
            compare(picture.width, data.picture)
            const name = findChild(row, "name")
            compare(xIn(name, row), 8 + data.picture + 16)
            const state = findChild(row, "state")
            compare(state.width, data.state)
            compare(xIn(state, row) + state.width, row.width - 16)
            // Between the fixed columns: 16 each; the name takes what they leave.
            const order = data.fixed ? ["name", "kind", "size", "modified", "state"] : ["name", "state"]
            for (let i = 1; i < order.length; ++i) {
                const before = findChild(row, order[i - 1]), after = findChild(row, order[i])
                compare(xIn(after, row), xIn(before, row) + before.width + 16, order[i])
            }
            if (data.fixed) {
                compare(findChild(row, "kind").width, 144)
                compare(findChild(row, "size").width, 80)
                compare(findChild(row, "modified").width, 144)
                compare(name.width, row.width - 8 - 16 - data.picture - 144 - 80 - 144 - 144 - 5 * 16)
            } else {
                for (const gone of ["kind", "size", "modified", "status"]) verify(!findChild(row, gone).visible, gone)
                compare(name.width, row.width - 8 - 16 - data.picture - 20 - 2 * 16)
            }
        }

        // Too narrow for every column, the later ones give way so the name keeps 144: the state
        // column down to its mark, then modified, size and kind. 488 is the list's width in a
        // 960-wide window beside the inspector (960 - 336 - 104 - 32).
        function test_the_name_keeps_room_as_the_row_narrows_data() {
            const all = ["kind", "size", "modified"]
            return [
                { tag: "all fit", width: 824, frames: true, shown: all, state: 144, name: 144 },
                { tag: "marks only", width: 823, frames: true, shown: all, state: 20, name: 267 },
                { tag: "modified last", width: 700, frames: true, shown: all, state: 20, name: 144 },
                { tag: "modified gone", width: 699, frames: true, shown: ["kind", "size"], state: 20, name: 303 },
                { tag: "size last", width: 540, frames: true, shown: ["kind", "size"], state: 20, name: 144 },
                { tag: "960 beside the inspector", width: 488, frames: true, shown: ["kind"], state: 20, name: 188 },
                { tag: "960 beside the inspector, no clips", width: 488, frames: false, shown: ["kind"], state: 20,
                  name: 220 },
                { tag: "kind gone", width: 443, frames: true, shown: [], state: 20, name: 303 },
            ]
        }
        function test_the_name_keeps_room_as_the_row_narrows(data) {
            const items = [aDoc(1, "Interview with the second unit, day three.txt"), data.frames ? aClip(2) : aDoc(2)]
            const list = makeList({ items: items, width: data.width })
            const header = findChild(list, "header")
            for (const row of rowsOf(list)) {
                const name = findChild(row, "name")
                compare(name.width, data.name, row.item.name)
                for (const key of ["kind", "size", "modified"]) {
                    const cell = findChild(row, key), label = findChild(header, key)
                    const shown = data.shown.indexOf(key) >= 0
                    compare(cell.visible, shown, key)
                    compare(label.visible, shown, key)
                }
                const state = findChild(row, "state")
                compare(state.width, data.state)
                compare(xIn(state, row) + state.width, row.width - 16)
                // A narrowed column keeps its mark; the status line and the label need the full width.
                verify(findChild(row, "mark").width > 0 && findChild(row, "mark").width <= data.state)
                compare(findChild(row, "status").visible, data.state === 144)
                compare(findChild(header, "state").text, data.state === 144 ? "Where" : "")
                // Every label still stands over its cells.
                for (const key of ["name", "state"].concat(data.shown)) {
                    const label = findChild(header, key), cell = findChild(row, key)
                    compare(xIn(cell, list), xIn(label, list), key)
                    compare(cell.width, label.width, key)
                }
            }
        }

        // A right-to-left name starts where a left-to-right one does, by its picture: at the left,
        // or at the right in a mirrored layout.
        function test_a_name_starts_at_the_leading_edge_whatever_its_script_data() {
            return [
                { tag: "latin", name: "Notes.txt", mirrored: false },
                { tag: "hebrew", name: "\u05e9\u05dc\u05d5\u05dd.txt", mirrored: false },
                { tag: "arabic", name: "\u0645\u0631\u062d\u0628\u0627.txt", mirrored: false },
                { tag: "hebrew, mirrored", name: "\u05e9\u05dc\u05d5\u05dd.txt", mirrored: true },
            ]
        }
        function test_a_name_starts_at_the_leading_edge_whatever_its_script(data) {
            const row = makeRow({ item: aDoc(1, data.name) })
            row.LayoutMirroring.enabled = data.mirrored
            row.LayoutMirroring.childrenInherit = true
            waitForRendering(Frame.asked(row))
            const name = findChild(row, "name")
            compare(name.effectiveHorizontalAlignment, data.mirrored ? Text.AlignRight : Text.AlignLeft)
            // Where the name's ink lies within its cell.
            const at = name.mapToItem(row, 0, 0)
            const image = grabImage(row)
            const ground = image.pixel(2, 2)
            const ink = c => Math.abs(c.r - ground.r) + Math.abs(c.g - ground.g) + Math.abs(c.b - ground.b) > 0.3
            let first = -1, last = -1
            for (let x = Math.floor(at.x); x < at.x + name.width; ++x) {
                for (let y = Math.floor(at.y); y < at.y + name.height; ++y) {
                    if (ink(image.pixel(x, y))) { if (first < 0) first = x; last = x; break }
                }
            }
            verify(first >= 0, "no ink")
            verify(last - first < name.width / 2, "the name is short")
            const end = at.x + name.width - last
            if (data.mirrored) verify(end <= 4, "ends " + end + " from the right")
            else verify(first - at.x <= 4, "starts " + (first - at.x) + " from the left")
        }

        function test_header_data() {
            return [
                { tag: "frames", frames: true, picture: 64 },
                { tag: "no frames", frames: false, picture: 32 },
            ]
        }
        function test_header(data) {
            const header = createTemporaryObject(headerMaker, root, { frames: data.frames })
            waitForRendering(Frame.asked(header))
            compare(header.height, 32)
            compare(findChild(header, "picture").width, data.picture)
            const labels = { name: "Name", kind: "Kind", size: "Size", modified: "Modified", state: "Where" }
            for (const key in labels) {
                const label = findChild(header, key)
                compare(label.text, labels[key])
                compare(label.horizontalAlignment, key === "size" ? Text.AlignRight : Text.AlignLeft, key)
                verify(sameColour(label.color, header.Environment.palette.ink3), key)
            }
            compare(xIn(findChild(header, "state"), header) + findChild(header, "state").width, header.width - 16)
        }

        // Every label stands over its column, whatever each row holds.
        function test_every_label_over_its_column_in_every_row_data() {
            return [
                { tag: "only clip last", items: [aFolder(1), aDoc(2), aFolder(3, "Stills"), aClip(4)], frames: true },
                { tag: "no clips", items: [aFolder(1), aDoc(2), aDoc(3, "Cut.fcpxml")], frames: false },
                { tag: "still first", items: [anItem({ id: 1, name: "Frame.jpg", badge: "cached", size: 9 }), aFolder(2)], frames: true },
            ]
        }
        function test_every_label_over_its_column_in_every_row(data) {
            const list = makeList({ items: data.items })
            compare(list.frames, data.frames)
            const header = findChild(list, "header")
            compare(findChild(header, "picture").width, data.frames ? 64 : 32)
            const rows = rowsOf(list)
            compare(rows.length, data.items.length)
            for (const row of rows) {
                compare(findChild(row, "picture").width, data.frames ? 64 : 32, row.item.name)
                for (const key of ["name", "kind", "size", "modified", "state"]) {
                    const label = findChild(header, key), cell = findChild(row, key)
                    compare(xIn(cell, list), xIn(label, list), row.item.name + " " + key)
                    compare(cell.width, label.width, row.item.name + " " + key)
                }
            }
        }

        function test_a_clip_shows_its_poster_and_a_folder_its_tile_at_the_leading_edge() {
            const list = makeList({ items: [aFolder(1), aDoc(2), aClip(3)] })
            const rows = rowsOf(list)
            const nameX = xIn(findChild(rows[0], "name"), list)
            for (const row of rows) compare(xIn(findChild(row, "name"), list), nameX, row.item.name)
            const clipRow = rows[2]
            const poster = findChild(clipRow, "poster")
            verify(poster.active)
            compare([poster.width, poster.height], [64, 36])
            compare(poster.item.letterbox, true)
            compare(poster.item.radius, 6)
            for (const row of [rows[0], rows[1]]) {
                verify(!findChild(row, "poster").active, row.item.name)
                const tile = findChild(row, "tile")
                verify(tile.visible)
                compare([tile.width, tile.height], [32, 32])
                compare(xIn(tile, row), 8)
                compare(tile.mapToItem(row, 0, 0).y, (48 - 32) / 2)
            }
            compare(findChild(rows[0], "symbol").name, "folder")
            compare(findChild(rows[1], "symbol").name, "doc.text")
        }

        function test_without_clips_no_poster_is_asked() {
            // No poster is made, so the previews are never asked for a picture.
            const list = makeList({ items: [aFolder(1), aDoc(2), anItem({ id: 3, name: "Mix.wav", badge: "pinned" })] })
            for (const row of rowsOf(list)) {
                verify(!findChild(row, "poster").active)
                compare(findChild(row, "picture").width, 32)
            }
        }

        function test_an_empty_list_is_its_header_alone() {
            const list = makeList({ items: [] })
            compare(list.height, 32)
            compare(findChild(findChild(list, "header"), "picture").width, 32)
            compare(findChild(list, "rows").count, 0)
        }

        function test_cells_data() {
            const may = new Date(2025, 4, 2, 9, 5)
            return [
                { tag: "folder", fields: { id: 1, name: "Day 1", isFolder: true, size: 4096, residencyUnknown: false, badge: "cloud" },
                  kind: "Folder", size: "", modified: "", state: true },
                { tag: "empty file", fields: { id: 2, name: "empty.txt", size: 0, badge: "cloud", modified: may },
                  size: "0 bytes", modified: "May 2, 9:05 AM", state: true },
                { tag: "today", fields: { id: 3, name: "a.mov", size: 1500000, badge: "pinned", modified: new Date(2025, 4, 14, 8, 30) },
                  size: "1.5 MB", modified: "Today, 8:30 AM", state: true, status: "Kept offline" },
                { tag: "no date", fields: { id: 4, name: "b.wav", size: 12, badge: "cached" },
                  size: "12 bytes", modified: "", state: true, status: "On this device" },
                { tag: "residency unknown", fields: { id: 5, name: "c.mov", size: 1, badge: "pinned", residencyUnknown: true, modified: may },
                  size: "1 byte", modified: "May 2, 9:05 AM", state: false },
                { tag: "open elsewhere", fields: { id: 6, name: "d.prproj", size: 1, badge: "cloud", openBy: "Ana", openOn: "Studio" },
                  state: true, status: "" },
            ]
        }
        function test_cells(data) {
            const row = makeRow({ item: anItem(data.fields), builtAt: root.noon })
            if (data.kind) compare(findChild(row, "kind").text, data.kind)
            if (data.size !== undefined) compare(findChild(row, "size").text, data.size)
            if (data.modified !== undefined) compare(findChild(row, "modified").text, data.modified)
            const status = findChild(row, "status")
            const mark = findChild(row, "mark")
            // The mark and line show as a pair, or neither, and the column keeps its width.
            compare(status.parent.visible, data.state)
            compare(findChild(row, "state").width, 144)
            if (data.state) {
                verify(mark.width > 0)
                compare(status.text, data.status !== undefined && data.status !== "" ? data.status : row.item.stateText)
                verify(status.text !== "")
            } else {
                compare(status.text, "")
                compare(mark.width, 0)
            }
            // An unknown residency keeps every other cell in its place.
            compare(xIn(findChild(row, "modified"), row), 8 + 32 + 16 + findChild(row, "name").width + 16 + 144 + 16 + 80 + 16)
        }

        function test_a_long_name_truncates_in_the_middle_with_the_whole_name_as_tooltip() {
            const name = "A very long clip name from the second camera unit, day three, reel four, take twelve, alternate.mov"
            const row = makeRow({ item: aClip(1, name), width: 700 })
            const text = findChild(row, "name")
            compare(text.text, name)
            compare(text.elide, Text.ElideMiddle)
            compare(text.maximumLineCount, 1)
            verify(text.truncated)
            compare(text.height, text.implicitHeight)
            compare(findChild(row, "tip"), null)  // made only under the pointer
            row.hovering = true
            const tip = findChild(row, "tip")
            compare(tip.text, name)
            compare(tip.shown, true)
            row.hovering = false
            tryVerify(() => findChild(row, "tip") === null)  // let go once the pointer leaves
        }

        function test_accessibility_data() {
            return [
                { tag: "selected", selected: true },
                { tag: "not selected", selected: false },
            ]
        }
        function test_accessibility(data) {
            const row = makeRow({ item: aDoc(1, "Brief.txt"), selected: data.selected, builtAt: root.noon })
            compare(row.Accessible.role, Accessible.Button)
            compare(row.Accessible.selected, data.selected)
            compare(row.Accessible.name, "Brief.txt")
            compare(row.Accessible.description, "Plain text document, 1 KB, Online only")
        }

        function test_clicks_and_keys_reach_the_owner_with_the_row_item() {
            const items = [aFolder(1), aDoc(2), aClip(3)]
            const list = makeList({ items: items })
            const picks = [], opens = []
            list.select.connect(function(i) { picks.push(i.id) })
            list.open.connect(function(i) { opens.push(i.id) })
            const rows = rowsOf(list)
            let clock = 10000
            for (const row of rows) { row.now = function() { return clock }; row.doubleClickInterval = 400 }

            mouseClick(rows[1])
            compare(picks, [2])
            compare(opens, [])
            // Shown selected only once the owner hands the selection back.
            verify(!rows[1].selected)
            list.selection = 2
            verify(rows[1].selected)
            verify(!rows[0].selected && !rows[2].selected)

            clock += 300
            mouseClick(rows[1])                  // within the interval: opens
            compare(picks, [2])
            compare(opens, [2])
            clock += 1000
            mouseClick(rows[2])
            clock += 401
            mouseClick(rows[2])                  // just past it: a second select
            compare(picks, [2, 3, 3])
            compare(opens, [2])

            rows[0].forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(opens, [2, 1])
            keyClick(Qt.Key_Space)
            compare(picks, [2, 3, 3, 1])
        }

        function test_a_selection_lights_its_row_only_data() {
            return [
                { tag: "a row", selection: 2, lit: [false, true, false] },
                { tag: "no such item", selection: 99, lit: [false, false, false] },
                { tag: "none", selection: undefined, lit: [false, false, false] },
            ]
        }
        function test_a_selection_lights_its_row_only(data) {
            const list = makeList({ items: [aFolder(1), aDoc(2), aClip(3)], selection: data.selection })
            compare(rowsOf(list).map(function(r) { return r.selected }), data.lit)
        }

        // Ten thousand items with a window's worth shown: only those rows are made, where they
        // stand, and scrolling the page makes the rows it reaches.
        function test_a_long_list_makes_the_rows_shown() {
            const items = []
            for (let i = 0; i < 10000; ++i) items.push(i === 9999 ? aClip(i + 1) : aDoc(i + 1))
            const list = makeList({ items: items, shownTop: 0, shownHeight: 480 })
            compare(list.height, 32 + 10000 * 48)
            verify(list.frames)
            let made = rowsOf(list)
            verify(made.length >= 9 && made.length <= 12, "made " + made.length)
            compare(made[0].mapToItem(list, 0, 0).y, 32)

            list.shownTop = 32 + 5000 * 48 + 10
            list.shownHeight = 480
            waitForRendering(Frame.asked(list))
            const view = findChild(list, "rows")
            const row = view.itemAtIndex(5000)
            verify(row)
            compare(row.item.id, 5001)
            compare(row.mapToItem(list, 0, 0).y, 32 + 5000 * 48)
            verify(!view.itemAtIndex(0))
            made = rowsOf(list)
            verify(made.length <= 12, "made " + made.length)
            compare(findChild(row, "picture").width, 64)
        }

        // A list whose owner hands the selection back and scrolls where the list asks, as the
        // folder page does: `shown` rows in view.
        function ownedList(count, shown) {
            const items = []
            for (let i = 0; i < count; ++i) items.push(aDoc(i + 1))
            const list = makeList({ items: items, shownTop: 0, shownHeight: 32 + shown * 48 })
            const log = { picks: [], opens: [] }
            list.select.connect(function(i) { log.picks.push(i.id); list.selection = i.id })
            list.open.connect(function(i) { log.opens.push(i.id) })
            list.reveal.connect(function(top, bottom) {
                if (top < list.shownTop) list.shownTop = top
                else if (bottom > list.shownTop + list.shownHeight) list.shownTop = bottom - list.shownHeight
            })
            list.log = log
            return list
        }
        function rowAt(list, index) { return findChild(list, "rows").itemAtIndex(index) }
        function ringOn(row) { return findChild(row, "ring").children[0].opacity === 1 }
        function keyRow(list) {
            for (const row of rowsOf(list)) if (row.activeFocus) return row
            return null
        }

        function test_after_a_click_the_arrows_select_and_return_opens_data() {
            return [
                { tag: "down twice", click: 0, keys: [Qt.Key_Down, Qt.Key_Down], picks: [1, 2, 3], at: 2 },
                { tag: "up", click: 2, keys: [Qt.Key_Up], picks: [3, 2], at: 1 },
                { tag: "down on the last row stays", click: 4, keys: [Qt.Key_Down], picks: [5], at: 4 },
                { tag: "up on the first row stays", click: 0, keys: [Qt.Key_Up], picks: [1], at: 0 },
                { tag: "left and right move nothing", click: 1, keys: [Qt.Key_Left, Qt.Key_Right], picks: [2], at: 1 },
                { tag: "down then up", click: 1, keys: [Qt.Key_Down, Qt.Key_Up], picks: [2, 3, 2], at: 1 },
            ]
        }
        function test_after_a_click_the_arrows_select_and_return_opens(data) {
            const list = ownedList(5, 5)
            const clicked = rowAt(list, data.click)
            mouseClick(clicked)
            verify(clicked.activeFocus, "a click gives the row the keyboard")
            verify(!ringOn(clicked), "a click draws no ring")
            for (const key of data.keys) keyClick(key)
            compare(list.log.picks, data.picks)
            const row = keyRow(list)
            verify(row, "the keyboard stays in the list")
            compare(row.item.id, data.at + 1)
            verify(row.selected)
            compare(ringOn(row), data.keys.length > 0 && data.picks.length > 1)
            keyClick(Qt.Key_Return)
            compare(list.log.opens, [data.at + 1])
        }

        function test_the_arrows_carry_the_keyboard_into_rows_not_made_yet() {
            const list = ownedList(300, 6)
            mouseClick(rowAt(list, 5))
            verify(!rowAt(list, 40), "row 40 is not made at first")
            for (let i = 0; i < 35; ++i) keyClick(Qt.Key_Down)
            const row = keyRow(list)
            verify(row, "the keyboard went along")
            compare(row.item.id, 41)
            compare(list.selection, 41)
            // The owner scrolled just far enough: the row is the last one in view.
            compare(list.shownTop + list.shownHeight, 32 + 41 * 48)
            for (let i = 0; i < 40; ++i) keyClick(Qt.Key_Up)
            compare(keyRow(list).item.id, 1)
            compare(list.shownTop, 32)
            keyClick(Qt.Key_Return)
            compare(list.log.opens, [1])
        }

        // Home and End cross a long list at once, making the row they reach and scrolling to it.
        function test_home_and_end_reach_the_ends_of_a_long_list() {
            const list = ownedList(3000, 6)
            mouseClick(rowAt(list, 2))
            keyClick(Qt.Key_End)
            compare(keyRow(list).item.id, 3000)
            compare(list.selection, 3000)
            compare(list.shownTop + list.shownHeight, 32 + 3000 * 48)
            keyClick(Qt.Key_Home)
            compare(keyRow(list).item.id, 1)
            compare(list.selection, 1)
            compare(list.shownTop, 32)
            keyClick(Qt.Key_Return)
            compare(list.log.opens, [1])
        }

        function test_the_list_is_one_tab_stop_data() {
            return [
                { tag: "at the selected row", selection: 3, shownTop: 0, stop: 2 },
                { tag: "at the first row without a selection", selection: undefined, shownTop: 0, stop: 0 },
                { tag: "at the first row made when the selected one is not", selection: 2, shownTop: 32 + 20 * 48, stop: 20 },
            ]
        }
        function test_the_list_is_one_tab_stop(data) {
            const list = ownedList(60, 6)
            list.selection = data.selection
            list.shownTop = data.shownTop
            waitForRendering(Frame.asked(list))
            const stops = rowsOf(list).filter(function(r) { return r.activeFocusOnTab }).map(function(r) { return r.item.id })
            compare(stops, [data.stop + 1])
        }

        // The row with the keyboard stays the stop while the selection goes elsewhere (by the
        // inspector, a relist) and while a relist moves it, and keeps the keyboard when new items
        // make the rows anew; the selection's row is the stop again once the keyboard has left.
        function test_the_row_with_the_keyboard_stays_the_stop() {
            const list = ownedList(6, 6)
            const clicked = rowAt(list, 1)
            mouseClick(clicked)
            list.selection = 4
            let stops = rowsOf(list).filter(function(r) { return r.activeFocusOnTab })
            compare(stops.map(function(r) { return r.item.id }), [2])
            verify(clicked.activeFocus)
            // New items make the rows anew: the keyboard goes back to the same item's row, no
            // ring drawn for a keyboard a click gave.
            list.items = [aDoc(9)].concat(list.items)
            tryVerify(function() { return keyRow(list) !== null && keyRow(list).item.id === 2 })
            verify(!ringOn(keyRow(list)))
            stops = rowsOf(list).filter(function(r) { return r.activeFocusOnTab })
            compare(stops.map(function(r) { return r.item.id }), [2])
            keyClick(Qt.Key_Down)
            compare(keyRow(list).item.id, 3)
            root.forceActiveFocus()
            stops = rowsOf(list).filter(function(r) { return r.activeFocusOnTab })
            compare(stops.map(function(r) { return r.item.id }), [3])
        }
    }
}
