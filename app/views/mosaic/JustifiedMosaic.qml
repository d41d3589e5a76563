import QtQuick
import Pelk.Mosaic

// Items as justified rows of tiles: every row fills the mosaic's width, a row's tiles share its
// height and each tile's width follows its item's aspect. The rows are broken at `rest` while the
// mosaic is at least that wide (so a growing window keeps its breaks) and at its own width
// otherwise, then stretched to its width. Before it has a width of its own it lays out at
// `expectedWidth`.
//
// `tile` is a Component with an `item` property; each tile gets exactly its frame's size, whatever
// it would prefer. Row items exist only for rows within the enclosing Flickable's viewport and one
// screen above and below it (every row when there is no Flickable around the mosaic); tiles of
// other rows are not made.
Item {
    id: mosaic

    // In layout order; row breaks follow it.
    property var items: []
    property real expectedWidth: 0
    // From an item to its aspect ratio (width ÷ height); asked once per item on every change of
    // the items.
    property var aspect: function (item) { return 1 }
    // The row height aimed for; undefined: derived from the layout width.
    property var target: undefined
    // The settled width; undefined: rows are broken at the mosaic's own width.
    property var rest: undefined
    property Component tile: null
    // Whose viewport picks the rows that are made.
    property Flickable flickable: enclosingFlickable(mosaic.parent)
    // The pass: liveWidth, layoutWidth, targetHeight, contentHeight, totalRows, frameOf(index).
    readonly property alias layout: rowsModel

    implicitWidth: expectedWidth
    implicitHeight: rowsModel.contentHeight

    function enclosingFlickable(from) {
        for (let p = from; p; p = p.parent) {
            if (p instanceof Flickable)
                return p
        }
        return null
    }
    function aspectsOf(items) {
        const aspects = []
        for (let i = 0; i < items.length; ++i)
            aspects.push(mosaic.aspect(items[i]))
        return aspects
    }
    // The mosaic's top within the flickable's content, read again when the mosaic moves.
    readonly property real topInContent: {
        void mosaic.y
        return flickable ? mosaic.mapToItem(flickable.contentItem, 0, 0).y : 0
    }

    MosaicRows {
        id: rowsModel
        aspects: mosaic.aspectsOf(mosaic.items)
        expectedWidth: mosaic.expectedWidth
        measured: mosaic.width
        target: mosaic.target
        rest: mosaic.rest
        viewTop: mosaic.flickable
            ? mosaic.flickable.contentY - mosaic.topInContent - mosaic.flickable.height
            : -Infinity
        viewBottom: mosaic.flickable ? viewTop + 3 * mosaic.flickable.height : Infinity
    }

    Repeater {
        model: rowsModel
        delegate: Item {
            id: row
            required property real rowY
            required property real rowHeight
            required property int first
            required property int count
            required property var xs
            required property var widths

            objectName: "mosaicRow"
            y: rowY
            width: mosaic.width
            height: rowHeight

            Repeater {
                model: row.count
                delegate: Item {
                    id: cell
                    required property int index
                    readonly property var item: mosaic.items[row.first + index]
                    property Item tileItem: null

                    objectName: "mosaicCell"
                    x: row.xs[index]
                    width: row.widths[index]
                    height: row.rowHeight

                    Component.onCompleted: {
                        if (!mosaic.tile)
                            return
                        const made = mosaic.tile.createObject(cell, { item: cell.item })
                        made.width = Qt.binding(() => cell.width)
                        made.height = Qt.binding(() => cell.height)
                        made.item = Qt.binding(() => cell.item)
                        tileItem = made
                    }
                    Component.onDestruction: if (tileItem) tileItem.destroy()
                }
            }
        }
    }
}
