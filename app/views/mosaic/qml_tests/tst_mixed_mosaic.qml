import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.Mosaic

// The mixed mosaic: which sections show, in which order and under which titles, the row height both
// justified sections aim for, the file cards' adaptive columns, selection and opening by kind, and
// the arrows through the file cards, into cards not made yet.
Item {
    id: root
    width: 1800
    height: 1400

    function anItem(fields) { return MainWindowValues.item(fields) }
    // Names ending in "/" are folders; ids follow the order.
    function page(names) {
        return names.map((name, i) => name.endsWith("/")
                         ? anItem({ id: i + 1, name: name.slice(0, -1), isFolder: true })
                         : anItem({ id: i + 1, name: name, badge: "pinned", size: 1500000 }))
    }
    readonly property var everything: page(["Script.pdf", "Day 1/", "A001.mov", "Budget.xlsx", "Frame.jpg", "Day 2/", "Mix.wav"])

    Component {
        id: mixedOf
        MixedMosaic { width: 1800 }
    }
    Component { id: spyOf; SignalSpy {} }
    Component {
        id: scrolledOf
        Flickable {
            width: 1000
            height: 600
            contentWidth: width
            contentHeight: mixed.height
            property alias mixed: mixed
            MixedMosaic { id: mixed; width: 1000; height: implicitHeight }
        }
    }

    TestCase {
        name: "MixedMosaic"
        when: windowShown

        function make(props) {
            const mixed = createTemporaryObject(mixedOf, root, props)
            verify(mixed)
            mixed.Environment.reduceMotion = true
            return mixed
        }
        function spy(target, signal) { return createTemporaryObject(spyOf, root, { target: target, signalName: signal }) }
        // The shown sections top to bottom, each as "title count".
        function shown(mixed) {
            return ["foldersSection", "picturesSection", "filesSection"]
                .map(name => findChild(mixed, name))
                .filter(section => section.active && section.visible)
                .sort((a, b) => a.y - b.y)
                .map(section => {
                    const header = findChild(section.item, "header")
                    return findChild(header, "title").text + " " + findChild(header, "count").text
                })
        }
        function cells(item) {
            const found = []
            const walk = it => {
                for (let i = 0; i < it.children.length; ++i) {
                    const c = it.children[i]
                    if (c.objectName === "mosaicCell") found.push(c)
                    else walk(c)
                }
            }
            walk(item)
            return found
        }
        function placesOf(grid) {
            const found = []
            for (let i = 0; i < grid.children.length; ++i) {
                if (grid.children[i].objectName === "cardPlace") found.push(grid.children[i])
            }
            return found
        }
        function tileFor(mixed, id) {
            const cell = cells(mixed).filter(c => c.item.id === id)[0]
            if (cell) return cell.tileItem
            const place = placesOf(findChild(mixed, "files")).filter(c => c.file.id === id)[0]
            return place ? place.item : null
        }

        function test_sections_show_in_order_and_only_when_filled_data() {
            return [
                { tag: "all three", names: ["Script.pdf", "Day 1/", "A001.mov", "Budget.xlsx", "Frame.jpg", "Day 2/", "Mix.wav"],
                  shown: ["Folders 2", "Media 2", "Files 3"] },
                { tag: "only subfolders", names: ["Day 1/", "Day 2/"], shown: ["Folders 2"] },
                { tag: "nothing", names: [], shown: [] },
                { tag: "all clips", names: ["A.mov", "B.mp4"], shown: ["Clips 2"] },
                { tag: "all stills", names: ["A.jpg", "B.png", "Notes.pdf"], shown: ["Stills 2", "Documents 1"] },
                { tag: "documents, spreadsheets and timelines", names: ["A.pdf", "B.xlsx", "Cut.fcpxml"], shown: ["Documents 3"] },
                { tag: "one project among documents", names: ["A.pdf", "Cut.prproj"], shown: ["Files 2"] },
                { tag: "a name without a known extension", names: ["README", "Day 1/"], shown: ["Folders 1", "Files 1"] },
            ]
        }
        function test_sections_show_in_order_and_only_when_filled(data) {
            const mixed = make({ items: page(data.names) })
            compare(shown(mixed), data.shown)
            if (data.shown.length === 0) compare(mixed.implicitHeight, 0)
        }

        function test_sections_are_24_apart_with_their_headers_12_above() {
            const mixed = make({ items: root.everything })
            const folders = findChild(mixed, "foldersSection")
            const pictures = findChild(mixed, "picturesSection")
            compare(pictures.y, folders.y + folders.height + 24)
            const header = findChild(folders.item, "header")
            const mosaic = findChild(folders.item, "folders")
            compare(mosaic.mapToItem(folders, 0, 0).y, header.mapToItem(folders, 0, 0).y + header.height + 12)
        }

        function test_the_target_follows_the_settled_column_width_data() {
            return [
                { tag: "rest 1500 at 1800", rest: 1500, full: 1800, target: 240 },
                { tag: "no rest at 1800", rest: undefined, full: 1800, target: 288 },
                // The picture section's own width never sets it.
                { tag: "rest 1500, a wide picture section", rest: 1500, full: 2400, target: 240 },
            ]
        }
        function test_the_target_follows_the_settled_column_width(data) {
            const mixed = make({ items: root.everything, restWidth: data.rest, full: data.full })
            compare(mixed.target, data.target)
            compare(findChild(mixed, "folders").layout.targetHeight, data.target)
            compare(findChild(mixed, "pictures").layout.targetHeight, data.target)
        }

        function test_file_cards_sit_in_adaptive_columns_data() {
            return [
                { tag: "1800 holds six", width: 1800, columns: 6 },
                { tag: "520 holds two", width: 520, columns: 2 },
                { tag: "519 holds one", width: 519, columns: 1 },
                { tag: "with insets", width: 1000, inset: 100, columns: 3 },
            ]
        }
        function test_file_cards_sit_in_adaptive_columns(data) {
            const names = []
            for (let i = 0; i < 14; ++i) names.push("Doc " + i + ".pdf")
            const inset = data.inset || 0
            const mixed = make({ items: page(names), width: data.width,
                                column: { top: 0, leading: inset, bottom: 0, trailing: inset } })
            const grid = findChild(mixed, "files")
            compare(grid.columns, data.columns)
            const places = placesOf(grid).sort((a, b) => a.y - b.y || a.x - b.x)
            compare(places.length, 14)
            // A row of `columns` cards fills the grid, 8 between; rows are 8 apart; cards 64 high.
            const row = places.filter(p => p.y === 0)
            compare(row.length, data.columns)
            verify(row[0].width >= 256)
            for (let i = 1; i < row.length; ++i) compare(row[i].x, row[i - 1].x + row[i - 1].width + 8)
            compare(row[row.length - 1].x + row[row.length - 1].width, data.width - 2 * inset)
            compare(grid.mapToItem(mixed, 0, 0).x, inset)
            if (places.length > data.columns) compare(places[data.columns].y, 64 + 8)
            compare(places[0].item.height, 64)
        }

        function test_selection_shows_on_clips_and_files_never_on_folders_data() {
            return [
                { tag: "a folder", selection: 2, outlined: [] },
                { tag: "a clip", selection: 3, outlined: [3] },
                { tag: "a file", selection: 4, outlined: [4] },
                { tag: "none", selection: undefined, outlined: [] },
            ]
        }
        function test_selection_shows_on_clips_and_files_never_on_folders(data) {
            const mixed = make({ items: root.everything, selection: data.selection })
            for (const item of root.everything) {
                const tile = tileFor(mixed, item.id)
                verify(tile, item.name)
                compare(tile.selected, data.outlined.indexOf(item.id) >= 0, item.name)
            }
        }

        function test_a_click_opens_a_folder_and_selects_a_clip_or_a_file() {
            const mixed = make({ items: root.everything })
            const selects = spy(mixed, "select")
            const opens = spy(mixed, "open")
            mouseClick(tileFor(mixed, 2))
            compare(opens.count, 1)
            compare(opens.signalArguments[0][0].id, 2)
            for (const id of [3, 4]) {
                const tile = tileFor(mixed, id)
                tile.now = () => 1000
                mouseClick(tile)
                compare(selects.signalArguments[selects.count - 1][0].id, id)
                tile.now = () => 1100
                mouseClick(tile)
                compare(opens.signalArguments[opens.count - 1][0].id, id)
            }
            compare(selects.count, 2)
            compare(opens.count, 3)
        }

        // Sixty documents in rows of three under a 600-high view whose owner scrolls where the grid
        // asks: the arrows select card by card and row by row, the keyboard going along into cards
        // not made at first, and Return opens the card it is on.
        function test_the_arrows_walk_the_file_cards() {
            const names = []
            for (let i = 0; i < 60; ++i) names.push("Memo " + String(i).padStart(2, "0") + ".pdf")
            const view = createTemporaryObject(scrolledOf, root)
            const mixed = view.mixed
            mixed.items = page(names)
            mixed.Environment.reduceMotion = true
            const opens = spy(mixed, "open")
            mixed.select.connect(item => { mixed.selection = item.id })
            mixed.reveal.connect((top, bottom) => {
                if (top < view.contentY) view.contentY = top
                else if (bottom > view.contentY + view.height) view.contentY = bottom - view.height
            })
            waitForRendering(Frame.asked(mixed))
            const grid = findChild(mixed, "files")
            compare(grid.columns, 3)
            verify(!tileFor(mixed, 58), "the last cards are not made at first")
            mouseClick(tileFor(mixed, 1))
            for (let i = 0; i < 19; ++i) keyClick(Qt.Key_Down)
            compare(mixed.selection, 58)
            keyClick(Qt.Key_Right)
            compare(mixed.selection, 59)
            keyClick(Qt.Key_Down)                   // the last row: nothing below
            compare(mixed.selection, 59)
            const card = tileFor(mixed, 59)
            verify(card && card.activeFocus, "the keyboard went along")
            keyClick(Qt.Key_Return)
            compare(opens.count, 1)
            compare(opens.signalArguments[0][0].id, 59)
        }

        // 400 cards in three columns are 134 rows; a 600-high view with a screen above and below
        // holds about 25 of them.
        function test_file_cards_are_made_only_near_the_screen() {
            const names = []
            for (let i = 0; i < 400; ++i) names.push("Doc " + i + ".pdf")
            const view = createTemporaryObject(scrolledOf, root)
            view.mixed.items = page(names)
            // The sections' column places them when the window is next drawn.
            waitForRendering(Frame.asked(view))
            const grid = findChild(view.mixed, "files")
            const made = () => placesOf(grid).filter(p => p.status === Loader.Ready)
            compare(placesOf(grid).length, 400)
            verify(made().length > 0 && made().length < 120, "made " + made().length)
            verify(made().some(p => p.file.id === 1))
            verify(!made().some(p => p.file.id === 400))
            verify(view.contentHeight > 9000)
            view.contentY = view.contentHeight - view.height
            verify(made().some(p => p.file.id === 400))
            verify(!made().some(p => p.file.id === 1))
        }

        function test_shapes_arriving_change_the_picture_rows() {
            const mixed = make({ items: root.everything })
            const pictures = findChild(mixed, "pictures")
            const clipAt = () => { const f = pictures.layout.frameOf(0); return f.width / f.height }
            verify(Math.abs(clipAt() - 16 / 9) < 0.05)
            mixed.shapes = { "3": { aspect: 0.5625, duration: 12 } }
            verify(Math.abs(clipAt() - 0.5625) < 0.05, "was " + clipAt())
        }
    }
}
