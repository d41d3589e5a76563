import QtQuick
import QtTest
import Pelk.MainWindow
import Pelk.Mosaic

// A justified mosaic given its tiles' shapes lays its items out at the tiles' own aspects, worked
// out for all of them at once, without asking its `aspect` of any item, and again when the shapes
// change; its cells still hold their items and the arrows still walk them.
Item {
    id: root
    width: 2400
    height: 800

    function anItem(fields) { return MainWindowValues.item(fields) }
    readonly property var page: [
        anItem({ id: 1, name: "Day 1", isFolder: true }),
        anItem({ id: 2, name: "A001.mov", badge: "pinned" }),
        anItem({ id: 3, name: "Frame.jpg", badge: "pinned" }),
        anItem({ id: 4, name: "Notes.pdf", badge: "cloud" }),
    ]

    // How often the mosaics asked for an aspect: a plain object, so that counting inside the
    // layout's binding does not make the binding depend on the count.
    readonly property var asked: ({ count: 0 })
    Component {
        id: tileOf
        FocusScope {
            property var item
            objectName: "tile " + item.id
            activeFocusOnTab: true
        }
    }
    Component {
        id: mosaicOf
        JustifiedMosaic {
            width: 2400
            expectedWidth: 2400
            tile: tileOf
            aspect: item => { ++root.asked.count; return 1 }
        }
    }
    Component { id: spyOf; SignalSpy {} }

    TestCase {
        name: "TileShapes"
        when: windowShown

        function ratio(mosaic, index) {
            const f = mosaic.layout.frameOf(index)
            return f.width / f.height
        }

        function test_the_tiles_own_aspects_without_asking_for_them() {
            root.asked.count = 0
            const mosaic = createTemporaryObject(mosaicOf, root, { items: root.page, tileShapes: {} })
            verify(mosaic)
            const guessed = [1, 16 / 9, 1.5, 16 / 9]
            for (let i = 0; i < guessed.length; ++i)
                verify(Math.abs(ratio(mosaic, i) - guessed[i]) < 0.01, "guess " + i + ": " + ratio(mosaic, i))

            mosaic.tileShapes = { "2": { aspect: 0.5625, duration: 65 }, "3": { aspect: 0.75 } }
            verify(Math.abs(ratio(mosaic, 1) - 0.5625) < 0.01, "probed clip: " + ratio(mosaic, 1))
            verify(Math.abs(ratio(mosaic, 2) - 0.75) < 0.01, "probed still: " + ratio(mosaic, 2))
            verify(Math.abs(ratio(mosaic, 3) - 16 / 9) < 0.01, "still guessed: " + ratio(mosaic, 3))
            compare(root.asked.count, 0)

            // Without shapes it asks its `aspect` again.
            mosaic.tileShapes = undefined
            compare(root.asked.count, root.page.length)
            verify(Math.abs(ratio(mosaic, 1) - 1) < 0.01, "asked: " + ratio(mosaic, 1))
        }

        function test_cells_hold_their_items_and_the_arrows_walk_them() {
            const mosaic = createTemporaryObject(mosaicOf, root, { items: root.page, tileShapes: {} })
            const moved = createTemporaryObject(spyOf, root, { target: mosaic, signalName: "moved" })
            for (const item of root.page) verify(findChild(mosaic, "tile " + item.id), "tile " + item.id)
            compare(mosaic.at(2).name, "Frame.jpg")
            const first = findChild(mosaic, "tile 1")
            first.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(moved.count, 1)
            compare(moved.signalArguments[0][0].id, 2)
            verify(findChild(mosaic, "tile 2").activeFocus)
        }
    }
}
