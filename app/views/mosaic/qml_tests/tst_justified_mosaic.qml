import QtQuick
import QtTest
import Pelk.Mosaic

// The justified mosaic: the target it derives from its layout width, where it breaks its rows with
// a settled width, the sizes its tiles get, and in a long folder the rows it makes for the screen.
Item {
    id: root
    width: 2400
    height: 800

    // Items are ids with aspects; the mosaic only hands them on.
    function folder(count, aspectOf) {
        const items = []
        for (let i = 0; i < count; ++i)
            items.push({ id: i, aspect: aspectOf(i) })
        return items
    }
    function stills(count) { return folder(count, i => 1.5) }
    function mixed(count) { return folder(count, i => [1.5, 0.5625, 1.7778, 1, 0.75, 3][i % 6]) }

    QtObject { id: made; property int tiles: 0 }

    Component {
        id: tileOf
        // Would rather be 50 × 50.
        Rectangle {
            property var item
            implicitWidth: 50
            implicitHeight: 50
            objectName: "tile " + item.id
            Component.onCompleted: ++made.tiles
            Component.onDestruction: --made.tiles
        }
    }
    Component {
        id: mosaicOf
        JustifiedMosaic { aspect: item => item.aspect; tile: tileOf }
    }
    Component {
        id: scrolledOf
        Flickable {
            width: 1000
            height: 600
            contentWidth: width
            contentHeight: mosaic.height
            property alias mosaic: mosaic
            JustifiedMosaic {
                id: mosaic
                width: parent.width
                height: implicitHeight
                aspect: item => item.aspect
                tile: tileOf
            }
        }
    }

    TestCase {
        name: "JustifiedMosaic"
        when: windowShown

        function make(props) {
            const mosaic = createTemporaryObject(mosaicOf, root, props)
            verify(mosaic)
            return mosaic
        }
        function named(item, name) {
            const found = []
            for (let i = 0; i < item.children.length; ++i) {
                if (item.children[i].objectName === name)
                    found.push(item.children[i])
            }
            return found
        }
        function rowsOf(mosaic) { return named(mosaic, "mosaicRow").sort((a, b) => a.y - b.y) }
        // Per row, the ids of its tiles.
        function breaksOf(mosaic) {
            return rowsOf(mosaic).map(row => named(row, "mosaicCell").sort((a, b) => a.x - b.x).map(c => c.item.id))
        }

        function test_derived_target_data() {
            return [
                { tag: "600", width: 600, target: 160 },
                { tag: "1000", width: 1000, target: 160 },
                { tag: "1503.125", width: 1503.125, target: 241 },
                { tag: "1500", width: 1500, target: 240 },
                { tag: "2000", width: 2000, target: 288 },
            ]
        }
        function test_derived_target(data) {
            const mosaic = make({ items: stills(12), width: data.width })
            compare(mosaic.layout.targetHeight, data.target)
            // The first row's height lies near it.
            verify(Math.abs(rowsOf(mosaic)[0].height - data.target) < data.target / 2)
        }

        function test_a_given_target_is_kept() {
            compare(make({ items: stills(12), width: 2000, target: 200 }).layout.targetHeight, 200)
        }

        function test_before_it_is_measured_it_lays_out_at_the_expected_width() {
            // Until it is given a width of its own.
            const mosaic = make({ items: stills(12), expectedWidth: 1200, width: 0 })
            compare(mosaic.layout.liveWidth, 1200)
            compare(mosaic.implicitWidth, 1200)
            const lastOfRow = mosaic.layout.frameOf(breaksOf(mosaic)[0].slice(-1)[0])
            compare(lastOfRow.x + lastOfRow.width, 1200)
            mosaic.width = 900
            compare(mosaic.layout.liveWidth, 900)
        }

        function test_a_settled_width_keeps_the_breaks_of_a_wider_mosaic_data() {
            return [
                { tag: "wider than settled: broken at 1000, stretched to 1200", width: 1200, breaksAt: 1000 },
                { tag: "narrower: broken at 900", width: 900, breaksAt: 900 },
            ]
        }
        function test_a_settled_width_keeps_the_breaks_of_a_wider_mosaic(data) {
            const items = mixed(40)
            const settled = make({ items: items, width: data.width, rest: 1000 })
            const direct = make({ items: items, width: data.breaksAt })
            compare(settled.layout.layoutWidth, data.breaksAt)
            compare(breaksOf(settled), breaksOf(direct))
            const rows = rowsOf(settled)
            for (let r = 0; r < rows.length - 1; ++r) {
                const last = settled.layout.frameOf(breaksOf(settled)[r].slice(-1)[0])
                compare(last.x + last.width, data.width, "row " + r + " ends at the width")
                compare(rows[r].width, data.width)
            }
        }

        function test_growing_past_the_settled_width_keeps_the_rows_and_their_tiles() {
            const mosaic = make({ items: mixed(40), width: 1000, rest: 1000 })
            const before = breaksOf(mosaic)
            const firstRow = rowsOf(mosaic)[0]
            const firstTile = findChild(mosaic, "tile 0")
            const heightBefore = firstRow.height
            mosaic.width = 1400
            compare(breaksOf(mosaic), before)
            verify(rowsOf(mosaic)[0] === firstRow)
            verify(findChild(mosaic, "tile 0") === firstTile)
            verify(firstRow.height > heightBefore)
            compare(firstTile.height, firstRow.height)
            compare(firstTile.width, mosaic.layout.frameOf(0).width)
        }

        function test_tiles_get_exactly_their_frames() {
            const items = mixed(30)
            const mosaic = make({ items: items, width: 1203 })
            for (const item of items) {
                const tile = findChild(mosaic, "tile " + item.id)
                verify(tile, "tile " + item.id)
                const frame = mosaic.layout.frameOf(item.id)
                compare(tile.width, frame.width, "width of " + item.id)
                compare(tile.height, frame.height, "height of " + item.id)
                const at = tile.mapToItem(mosaic, 0, 0)
                compare(at.x, frame.x, "x of " + item.id)
                compare(at.y, frame.y, "y of " + item.id)
            }
        }

        function test_no_items_no_rows() {
            const mosaic = make({ items: [], width: 1000 })
            compare(rowsOf(mosaic).length, 0)
            compare(mosaic.implicitHeight, 0)
            compare(mosaic.width, 1000)
        }

        function test_a_long_folder_makes_only_the_rows_near_the_screen() {
            made.tiles = 0
            const flick = createTemporaryObject(scrolledOf, root)
            flick.mosaic.items = mixed(2000)
            const mosaic = flick.mosaic
            const layout = mosaic.layout
            verify(layout.totalRows > 300)
            // The screen is 600 high: rows down to 1200 exist, none below.
            function expectShown(top) {
                const rows = rowsOf(mosaic)
                verify(rows.length > 0)
                verify(rows.length < 40, rows.length + " rows made")
                verify(rows[0].y <= Math.max(0, top - 600) + 1, "the first made row starts a screen above")
                verify(rows[0].y + rows[0].height > top - 600)
                const lastRow = rows[rows.length - 1]
                verify(lastRow.y < top + 1200)
                verify(lastRow.y + lastRow.height >= Math.min(top + 1200, mosaic.height) - 1, "down to a screen below")
                let tiles = 0
                for (const row of rows)
                    tiles += named(row, "mosaicCell").length
                wait(0)  // hands the tiles of rows that left over to their deferred deletion
                compare(made.tiles, tiles)
                verify(tiles < 2000 / 10)
            }
            expectShown(0)
            flick.contentY = mosaic.height / 2
            expectShown(flick.contentY)
            verify(!findChild(mosaic, "tile 0"), "the first tiles are gone")
            flick.contentY = mosaic.height - flick.height
            expectShown(flick.contentY)
            verify(findChild(mosaic, "tile 1999"))
            flick.contentY = 0
            expectShown(0)
            verify(findChild(mosaic, "tile 0"), "the first tiles are made again")
        }
    }
}
