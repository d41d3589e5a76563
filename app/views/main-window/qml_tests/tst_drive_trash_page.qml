import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow

// A drive's trash page, 640 wide: its stack 24 apart, the empty state's well (48 above and below
// the drive's name and the note, the note at most 480 wide), the kept-for line and the count, rows
// at least 56 high and 4 apart with their tile, name, time left and key 12 in from the plate's
// sides; the time left and its warning; a row being restored; the header's line; the outcome lines;
// and a restore from the key and from the menu carrying the same row.
Item {
    id: root
    width: 640
    height: 900

    readonly property double now: Date.UTC(2026, 2, 3, 16, 5, 0)
    readonly property var drive: ({ id: "studio", name: "Studio", mounted: true, image: "" })
    property var restored: []

    Component {
        id: pageOf
        DriveTrashPage {
            width: 640
            drive: root.drive
            onRestore: row => root.restored.push(row.fileID)
        }
    }

    TestCase {
        name: "DriveTrashPage"
        when: windowShown

        function init() { root.restored = [] }

        function sameColour(a, b) {
            return Math.abs(a.r - b.r) < 1 / 255 && Math.abs(a.g - b.g) < 1 / 255 && Math.abs(a.b - b.b) < 1 / 255
                && Math.abs(a.a - b.a) < 1 / 255
        }
        // A deleted file `left` seconds from leaving, as the page's moment reads it.
        function deleted(id, name, left, more) {
            return Object.assign({ fileID: String(id), size: 1500000, deletedAt: root.now - 3600000,
                                   expires: Math.round(root.now / 1000 + left), flags: 0, actor: "",
                                   path: "/Film/" + name }, more || {})
        }
        function pageWith(fields) {
            const page = createTemporaryObject(pageOf, root, { trash: MainWindowValues.trash(fields) })
            verify(page)
            page.now = new Date(root.now)
            waitForRendering(Frame.asked(page))
            return page
        }
        function rowsOf(page) {
            const column = findChild(page, "rows")
            const rows = []
            for (let i = 0; i < column.children.length; ++i) {
                if (column.children[i].row !== undefined) rows.push(column.children[i])
            }
            return rows
        }
        function inPage(page, item) { return item.mapToItem(page, 0, 0) }

        function test_the_empty_state() {
            const page = pageWith({ rows: [], note: "Nothing deleted recently", window: 2592000 })
            const header = findChild(page, "header")
            const empty = findChild(page, "empty")
            verify(empty.visible)
            verify(!findChild(page, "listed").visible)
            compare(findChild(page, "emptyTitle").text, "Nothing in Studio\u2019s Trash")
            const note = findChild(page, "emptyNote")
            compare(note.text, "Nothing deleted recently")
            compare(empty.y, header.y + header.height + 24)
            compare(empty.width, 640)
            const symbol = findChild(page, "emptySymbol")
            compare(inPage(empty, symbol).y, 48)
            compare(inPage(empty, note).y + note.height, empty.height - 48)
            verify(sameColour(symbol.color, page.Environment.palette.ink3))
            verify(sameColour(note.color, page.Environment.palette.ink3))
        }

        function test_a_long_note_wraps_within_480_and_is_never_cut() {
            const sentence = "The drive isn\u2019t answering, so what was deleted from it can\u2019t be listed just now. "
                       + "It keeps everything deleted for its whole window all the same; look again in a moment."
            const page = pageWith({ rows: [], note: sentence })
            const note = findChild(page, "emptyNote")
            compare(note.width, 480)
            verify(note.lineCount > 1)
            verify(!note.truncated)
            compare(note.horizontalAlignment, Text.AlignHCenter)
            const empty = findChild(page, "empty")
            compare(inPage(empty, note).x, (640 - 480) / 2)
        }

        function test_the_header_line_data() {
            return [
                { tag: "no summary", summary: "", line: "Deleted from Studio. Restore puts it back where it was." },
                { tag: "the summary", summary: "2 items \u00b7 30-day window", line: "2 items \u00b7 30-day window" },
            ]
        }
        function test_the_header_line(data) {
            const page = pageWith({ rows: [deleted(1, "a.mov", 600)], summary: data.summary })
            const header = findChild(page, "header")
            compare(header.line, data.line)
            compare(header.title, "Trash")
            compare(header.picture, "drive")
        }

        function test_rows_and_their_geometry() {
            const page = pageWith({ rows: [deleted(1, "clip.mov", 86400 * 3), deleted(2, "Dailies", 600, { flags: 1 })],
                                    window: 2592000 })
            const header = findChild(page, "header")
            const listed = findChild(page, "listed")
            verify(!findChild(page, "empty").visible)
            compare(listed.y, header.y + header.height + 24)
            const kept = findChild(page, "kept")
            compare(findChild(page, "keptFor").text, "Kept for 30 days")
            compare(findChild(page, "count").text, "2")
            const column = findChild(page, "rows")
            compare(column.y, kept.y + kept.height + 12)

            const rows = rowsOf(page)
            compare(rows.length, 2)
            compare(rows[1].y, rows[0].y + rows[0].height + 4)
            for (const row of rows) {
                compare(row.width, 640)
                verify(row.height >= 56)
                const plate = findChild(row, "plate")
                compare(plate.radius, 12)
                compare(plate.height, row.height)
                const tile = findChild(row, "glyphTile")
                compare(tile.width, 32)
                compare(tile.height, 32)
                compare(tile.radius, 8)
                compare(inPage(row, tile).x, 12)
                const key = findChild(row, "restore")
                compare(inPage(row, key).x + key.width, 640 - 12)
                compare(key.title, "Restore")
                compare(key.symbol, "arrow.uturn.backward")
                verify(key.enabled)
                verify(!findChild(row, "spinner").visible)
                const texts = findChild(row, "texts")
                compare(inPage(row, texts).x, 12 + 32 + 12)
                const left = findChild(row, "timeLeft")
                verify(inPage(row, left).x >= inPage(row, texts).x + texts.width + 16)
            }
            compare(findChild(rows[0], "glyph").name, "doc")
            compare(findChild(rows[1], "glyph").name, "folder")
            compare(findChild(rows[0], "name").text, "clip.mov")
            compare(findChild(rows[0], "name").elide, Text.ElideMiddle)
            verify(findChild(rows[0], "detail").text.endsWith(" \u00b7 deleted by someone"))
            compare(findChild(rows[0], "tip").text, "/Film/clip.mov")
            compare(findChild(rows[0], "restore").help, "Put clip.mov back where it was")
            compare(findChild(rows[0], "timeLeft").text, "3 days left")
        }

        function test_the_time_left_data() {
            return [
                { tag: "30 s", left: 30, text: "under a minute left", warns: false },
                { tag: "61 s", left: 61, text: "2 min left", warns: false },
                { tag: "gone", left: -5, text: "Leaving now", warns: true },
                { tag: "now", left: 0, text: "Leaving now", warns: true },
            ]
        }
        function test_the_time_left(data) {
            const page = pageWith({ rows: [deleted(1, "a.mov", data.left)] })
            const left = findChild(rowsOf(page)[0], "timeLeft")
            compare(left.text, data.text)
            const palette = page.Environment.palette
            verify(sameColour(left.color, data.warns ? palette.signalWarning : palette.ink3))
        }

        function test_the_count_says_when_the_drive_holds_more_data() {
            return [{ tag: "more", more: true, count: "500+" }, { tag: "all", more: false, count: "500" }]
        }
        function test_the_count_says_when_the_drive_holds_more(data) {
            const rows = []
            for (let i = 1; i <= 500; ++i) rows.push(deleted(i, "take-" + i + ".mov", 3600))
            const page = pageWith({ rows: rows, more: data.more, window: 3600 })
            compare(findChild(page, "count").text, data.count)
            compare(findChild(page, "keptFor").text, "Recently deleted")
            compare(rowsOf(page).length, 500)
        }

        function test_a_row_being_restored() {
            const page = pageWith({ rows: [deleted(1, "clip.mov", 600), deleted(2, "notes.txt", 600)], restoring: ["1"] })
            const rows = rowsOf(page)
            const busyKey = findChild(rows[0], "restore")
            verify(!busyKey.enabled)
            verify(findChild(rows[0], "spinner").visible)
            compare(busyKey.help, "Restoring clip.mov\u2026")
            verify(!rows[0].contextMenu.entries[0].enabled)
            mouseClick(busyKey)
            rows[0].contextMenu.entries[0].run()
            compare(root.restored, [])

            // The other row stays usable; its key and its menu entry restore that same row.
            const key = findChild(rows[1], "restore")
            verify(key.enabled)
            verify(!findChild(rows[1], "spinner").visible)
            compare(key.help, "Put notes.txt back where it was")
            const entry = rows[1].contextMenu.entries[0]
            compare(entry.id, "restore")
            compare(entry.title, "Restore")
            compare(entry.symbol, "arrow.uturn.backward")
            verify(entry.enabled)
            mouseClick(key)
            entry.run()
            compare(root.restored, ["2", "2"])
        }

        function test_the_outcome_lines() {
            const page = pageWith({ rows: [deleted(1, "a.mov", 600)], landed: "a.mov is back in /Film.",
                                    refused: ["b.mov couldn\u2019t come back.", "c.mov couldn\u2019t come back."] })
            const landed = findChild(page, "landed")
            verify(landed.visible)
            compare(landed.text, "a.mov is back in /Film.")
            verify(sameColour(landed.toneColor, page.Environment.palette.signalSuccess))
            const refused = []
            for (let i = 0; i < page.children.length; ++i) {
                if (page.children[i].objectName === "refused") refused.push(page.children[i])
            }
            compare(refused.map(r => r.text), ["b.mov couldn\u2019t come back.", "c.mov couldn\u2019t come back."])
            verify(refused[0].y > landed.y)
            verify(refused[1].y > refused[0].y)
            verify(sameColour(refused[0].toneColor, page.Environment.palette.signalWarning))

            const quiet = pageWith({ rows: [deleted(1, "a.mov", 600)] })
            verify(!findChild(quiet, "landed").visible)
        }

        function test_the_page_asks_for_a_reload_each_time_it_comes_on_screen() {
            const page = pageWith({ rows: [] })
            const appeared = createTemporaryObject(spyOf, root, { target: page, signalName: "appeared" })
            page.visible = false
            page.visible = true
            compare(appeared.count, 1)
        }
    }

    Component { id: spyOf; SignalSpy {} }
}
