import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.Mosaic

// The marquee: tiles laid out at the guesses until shapes arrive and at the measured aspects after,
// a folder square for a folder (square, with or without its summary) and a picture tile for
// anything else, selection and opening routed by kind, and the keyboard: a click gives it, the
// arrows carry it from tile to tile (selecting pictures, only reaching folders), Return opens the
// tile it is on, the ring shows only where the keyboard brought it, and the marquee is one Tab stop.
Item {
    id: root
    width: 1200
    height: 800

    function anItem(fields) { return MainWindowValues.item(fields) }
    readonly property var page: [
        anItem({ id: 1, name: "Day 1", isFolder: true }),
        anItem({ id: 2, name: "A001.mov", badge: "pinned" }),
        anItem({ id: 3, name: "Frame.jpg", badge: "pinned" }),
        anItem({ id: 4, name: "Notes.pdf", badge: "cloud" }),
        anItem({ id: 5, name: "Day 2", isFolder: true }),
    ]

    Component {
        id: marqueeOf
        Marquee { width: 1200; expectedWidth: 1200 }
    }
    Component { id: spyOf; SignalSpy {} }

    TestCase {
        name: "Marquee"
        when: windowShown

        function make(props) {
            const marquee = createTemporaryObject(marqueeOf, root, props)
            verify(marquee)
            marquee.Environment.reduceMotion = true
            return marquee
        }
        function spy(target, signal) { return createTemporaryObject(spyOf, root, { target: target, signalName: signal }) }
        function frameWidthOverHeight(marquee, index) {
            const f = marquee.layout.frameOf(index)
            return f.width / f.height
        }
        // The loaded tile of the item at `index`, and which kind of tile it is.
        function tileOf(marquee, index) {
            const cells = []
            const walk = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const c = item.children[i]
                    if (c.objectName === "mosaicCell") cells.push(c)
                    else walk(c)
                }
            }
            walk(marquee)
            const cell = cells.filter(c => c.item.id === marquee.items[index].id)[0]
            verify(cell, "no cell for " + index)
            const folder = findChild(cell.tileItem, "folderTile")
            const picture = findChild(cell.tileItem, "pictureTile")
            return folder.active ? { kind: "folder", tile: folder.item } : { kind: "picture", tile: picture.item }
        }

        function test_guessed_aspects_give_way_to_shapes_when_they_arrive() {
            const marquee = make({ items: root.page })
            // A wide enough row: all five items sit in one row whose frames keep their aspects.
            const guessed = [1, 16 / 9, 1.5, 16 / 9, 1]
            for (let i = 0; i < guessed.length; ++i)
                compare(marquee.aspect(marquee.items[i]), guessed[i], "guess " + i)
            const before = frameWidthOverHeight(marquee, 1)
            verify(Math.abs(before - 16 / 9) < 0.05, "clip at 16:9, was " + before)

            // The clip turned a quarter and a portrait still come in; the folder's entry wins too.
            marquee.shapes = { "2": { aspect: 0.5625, duration: 65 }, "3": { aspect: 0.75 }, "5": { aspect: 2 } }
            compare(marquee.aspect(marquee.items[1]), 0.5625)
            compare(marquee.aspect(marquee.items[2]), 0.75)
            compare(marquee.aspect(marquee.items[4]), 2)
            compare(marquee.aspect(marquee.items[0]), 1)
            const after = frameWidthOverHeight(marquee, 1)
            verify(Math.abs(after - 0.5625) < 0.05, "clip at its shape, was " + after)
            // The tile itself gets the shape, so it shows the running time.
            compare(findChild(tileOf(marquee, 1).tile, "badgeText").text, "01:05")
        }

        // The shapes a shaped folder publishes reach the marquee as they are (qml_test.cc shows it a
        // page of this clip and still).
        function test_shapes_from_a_shaped_folder() {
            const items = [anItem({ id: 2, name: "A001.mov", badge: "pinned" }), anItem({ id: 3, name: "Frame.jpg", badge: "pinned" })]
            const marquee = make({ items: items })
            marquee.shapes = Qt.binding(() => shapedFolder.shapes)
            tryVerify(() => marquee.aspect(items[0]) === 0.5625)
            compare(marquee.aspect(items[1]), 0.75)
            compare(findChild(tileOf(marquee, 0).tile, "badgeText").text, "01:05")
        }

        function test_folders_are_squares_and_the_rest_picture_tiles() {
            const summary = MosaicTiles.summary({ items: 3, bytes: 1500000, here: 1 })
            const marquee = make({ items: root.page, summaries: { "1": summary } })
            const kinds = [0, 1, 2, 3, 4].map(i => tileOf(marquee, i).kind)
            compare(kinds, ["folder", "picture", "picture", "picture", "folder"])
            compare(tileOf(marquee, 0).tile.summary, summary)
            // Without a summary the square still shows, with the plain line.
            compare(tileOf(marquee, 4).tile.summary, undefined)
            compare(findChild(tileOf(marquee, 4).tile, "line").text, "Folder")
            const square = marquee.layout.frameOf(4)
            compare(square.width, square.height)
        }

        function test_selection_routes_by_kind_data() {
            return [
                { tag: "nothing selected", selection: undefined, selected: [] },
                { tag: "a clip", selection: 2, selected: [2] },
                { tag: "a folder selects nothing", selection: 1, selected: [] },
            ]
        }
        function test_selection_routes_by_kind(data) {
            const marquee = make({ items: root.page, selection: data.selection })
            for (let i = 0; i < root.page.length; ++i) {
                const shown = tileOf(marquee, i).tile.selected
                compare(shown, data.selected.indexOf(root.page[i].id) >= 0, root.page[i].name)
            }
        }

        function test_a_click_selects_a_picture_and_opens_a_folder() {
            const marquee = make({ items: root.page })
            const selects = spy(marquee, "select")
            const opens = spy(marquee, "open")
            const clip = tileOf(marquee, 1).tile
            const folder = tileOf(marquee, 0).tile
            // Far enough apart in time that the two clicks are no double click.
            clip.now = () => 1000
            mouseClick(clip)
            compare(selects.count, 1)
            compare(selects.signalArguments[0][0].id, 2)
            compare(opens.count, 0)
            mouseClick(folder)
            compare(opens.count, 1)
            compare(opens.signalArguments[0][0].id, 1)
            compare(selects.count, 1)
            // A second click on the picture within the double-click interval opens it.
            clip.now = () => 1100
            mouseClick(clip)
            compare(opens.count, 2)
            compare(opens.signalArguments[1][0].id, 2)
        }

        function test_an_empty_page_shows_an_empty_mosaic() {
            const marquee = make({ items: [] })
            compare(marquee.layout.totalRows, 0)
            compare(marquee.implicitHeight, 0)
        }

        // A marquee whose owner hands the selection back, as the folder page does.
        function owned(items, width) {
            const marquee = make({ items: items, width: width || 1200, expectedWidth: width || 1200 })
            const log = { picks: [], opens: [] }
            marquee.select.connect(function(i) { log.picks.push(i.id); marquee.selection = i.id })
            marquee.open.connect(function(i) { log.opens.push(i.id) })
            waitForRendering(Frame.asked(marquee))
            return { marquee: marquee, log: log }
        }
        function keyTile(marquee) {
            for (let i = 0; i < marquee.items.length; ++i) {
                const t = tileOf(marquee, i).tile
                if (t.activeFocus) return { index: i, tile: t }
            }
            return null
        }
        function ringOn(tile) { return findChild(tile, "ring").children[0].opacity === 1 }

        function test_after_a_click_the_arrows_move_and_return_opens_data() {
            return [
                { tag: "right to a picture selects it", click: 1, keys: [Qt.Key_Right], picks: [2, 3], at: 2, opens: [3] },
                { tag: "left to a folder only reaches it", click: 1, keys: [Qt.Key_Left], picks: [2], at: 0, opens: [1] },
                { tag: "over a folder and on", click: 3, keys: [Qt.Key_Right, Qt.Key_Left, Qt.Key_Left], picks: [4, 4, 3], at: 2, opens: [3] },
                { tag: "right from the last tile stays", click: 3, keys: [Qt.Key_Right, Qt.Key_Right], picks: [4], at: 4, opens: [5] },
                { tag: "home to the first folder only reaches it", click: 3, keys: [Qt.Key_Home], picks: [4], at: 0, opens: [1] },
                { tag: "end to the last tile", click: 1, keys: [Qt.Key_End], picks: [2], at: 4, opens: [5] },
                { tag: "end then home", click: 2, keys: [Qt.Key_End, Qt.Key_Home], picks: [3], at: 0, opens: [1] },
            ]
        }
        function test_after_a_click_the_arrows_move_and_return_opens(data) {
            const m = owned(root.page)
            const clicked = tileOf(m.marquee, data.click).tile
            mouseClick(clicked)
            verify(clicked.activeFocus, "a click gives the tile the keyboard")
            verify(!ringOn(clicked), "a click draws no ring")
            for (const key of data.keys) keyClick(key)
            compare(m.log.picks, data.picks)
            const held = keyTile(m.marquee)
            verify(held, "the keyboard stays in the marquee")
            compare(held.index, data.at)
            verify(ringOn(held.tile))
            keyClick(Qt.Key_Return)
            compare(m.log.opens, data.opens)
        }

        // Twenty stills in rows: down and up keep to the tile under the centre, as the rows say.
        function test_down_and_up_cross_the_rows() {
            const stills = []
            for (let i = 0; i < 20; ++i) stills.push(anItem({ id: 100 + i, name: "Still " + i + ".jpg", badge: "pinned" }))
            const m = owned(stills, 900)
            const rows = m.marquee.layout
            verify(rows.totalRows >= 3, "rows " + rows.totalRows)
            mouseClick(tileOf(m.marquee, 0).tile)
            let at = 0
            for (const key of [Qt.Key_Down, Qt.Key_Down, Qt.Key_Right, Qt.Key_Up]) {
                const to = rows.move(at, key)
                verify(to >= 0)
                if (key === Qt.Key_Down) verify(rows.frameOf(to).y > rows.frameOf(at).y)
                keyClick(key)
                at = to
                compare(keyTile(m.marquee).index, at)
                compare(m.marquee.selection, 100 + at)
            }
        }

        function test_the_marquee_is_one_tab_stop_data() {
            return [
                { tag: "at the selected picture", selection: 3, stop: 2 },
                { tag: "at the first tile without a selection", selection: undefined, stop: 0 },
            ]
        }
        function test_the_marquee_is_one_tab_stop(data) {
            const marquee = make({ items: root.page, selection: data.selection })
            waitForRendering(Frame.asked(marquee))
            const stops = []
            for (let i = 0; i < root.page.length; ++i) if (tileOf(marquee, i).tile.activeFocusOnTab) stops.push(i)
            compare(stops, [data.stop])
        }
    }
}
