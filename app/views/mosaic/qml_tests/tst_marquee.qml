import QtQuick
import QtTest
import Pelk.Design
import Pelk.MainWindow
import Pelk.Mosaic

// The marquee: tiles laid out at the guesses until shapes arrive and at the measured aspects after,
// a folder square for a folder (square, with or without its summary) and a picture tile for
// anything else, and selection and opening routed by kind.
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
    }
}
