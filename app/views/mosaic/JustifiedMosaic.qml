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
//
// The mosaic is one stop of the window's Tab order, at the tile of `selection` (an item id) when
// it is made, else at the first tile made. The arrows, while a tile has the keyboard, take it to
// the next tile (MosaicRows.move: along the layout order left and right, to the tile under the
// centre up and down), report it with `moved(item)` (the owner selects it, or not) and ask with
// `reveal(top, bottom)` (the tile's span in the mosaic's own coordinates) to be scrolled into
// view, so the tile is made if it was not. A tile whose keyboard-taking item lies inside it says
// so with a `tabStop` property, which the mosaic sets instead of its activeFocusOnTab.
//
// `items` is an array or the shared mwItems a folder hands, which is read through at() and
// indexOf() only, so that a big folder makes a value for the items drawn and for no other.
Item {
    id: mosaic

    // In layout order; row breaks follow it.
    property var items: []
    property real expectedWidth: 0
    // From an item to its aspect ratio (width ÷ height); asked once per item on every change of
    // the items, unless `tileShapes` is given.
    property var aspect: function (item) { return 1 }
    // Probed shapes by item id in decimal, { aspect, duration }, as ShapedFolder publishes them:
    // given (a map, maybe empty), every item is laid out at its tile's own aspect (as
    // MosaicTiles.aspect gives it over these shapes), all worked out at once by the rows, and
    // `aspect` is not asked. The items are then mwItem values.
    property var tileShapes: undefined
    // The row height aimed for; undefined: derived from the layout width.
    property var target: undefined
    // The settled width; undefined: rows are broken at the mosaic's own width.
    property var rest: undefined
    property Component tile: null
    // The selected item's id, or undefined.
    property var selection: undefined
    signal moved(var item)
    signal reveal(real top, real bottom)

    function isShared() { return !!items && !Array.isArray(items) && items.at !== undefined }
    // The item at `index`, whichever form the items have.
    function at(index) { return isShared() ? items.at(index) : items[index] }

    readonly property int selectedIndex: {
        if (selection === undefined || selection === null) return -1
        if (isShared()) return items.indexOf(Number(selection))
        for (let i = 0; i < items.length; ++i) if (items[i].id === Number(selection)) return i
        return -1
    }
    // The tiles made, by item index; the tile Tab stops at.
    property var tiles: ({})
    property int tilesTick: 0
    // The tile with the keyboard stays the stop while it has it (an item with the keyboard cannot
    // stop being one).
    readonly property int tabIndex: {
        void tilesTick
        if (keyHeld) return keyIndex
        if (tiles[selectedIndex] !== undefined) return selectedIndex
        let first = -1
        for (const key in tiles) if (first < 0 || Number(key) < first) first = Number(key)
        return first
    }
    // The tile that last took the keyboard, whether it has it still, and the tile to give it to
    // once it is made (-1: none).
    property int keyIndex: -1
    property bool keyHeld: false
    property int pendingFocus: -1

    // Whether the tile last given the keyboard has it still, asked once the focus has settled: an
    // item losing the keyboard is still the window's focus while it hears so, and cannot stop
    // being a stop then.
    function settle() {
        const tile = tiles[keyIndex]
        keyHeld = tile !== undefined && tile.activeFocus
    }

    function takeKeyboard(index) {
        const tile = tiles[index]
        if (tile) {
            pendingFocus = -1
            tile.forceActiveFocus(Qt.OtherFocusReason)
        } else {
            pendingFocus = index
        }
    }

    Keys.onPressed: (event) => {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier | Qt.ShiftModifier)) return
        const from = keyHeld ? keyIndex : selectedIndex
        const to = rowsModel.move(from, event.key)
        if (to < 0) return
        event.accepted = true
        mosaic.moved(mosaic.at(to))
        const frame = rowsModel.frameOf(to)
        mosaic.reveal(frame.y, frame.y + frame.height)
        takeKeyboard(to)
    }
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
    function aspectsOf() {
        const aspects = []
        for (let i = 0; i < items.length; ++i)
            aspects.push(mosaic.aspect(mosaic.at(i)))
        return aspects
    }
    // The mosaic's top within the flickable's content, read again when the mosaic moves.
    readonly property real topInContent: {
        void mosaic.y
        return flickable ? mosaic.mapToItem(flickable.contentItem, 0, 0).y : 0
    }

    MosaicRows {
        id: rowsModel
        aspects: mosaic.tileShapes === undefined ? mosaic.aspectsOf() : []
        items: mosaic.tileShapes === undefined ? null : mosaic.items
        shapes: mosaic.tileShapes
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
                    readonly property int at: row.first + index
                    readonly property var item: mosaic.at(at)
                    property Item tileItem: null
                    // The index the tile is known by in the mosaic's tiles, -1 before.
                    property int enrolled: -1

                    function enrol() {
                        if (enrolled >= 0 && mosaic.tiles[enrolled] === tileItem) delete mosaic.tiles[enrolled]
                        enrolled = at
                        mosaic.tiles[at] = tileItem
                        mosaic.tilesTick++
                    }
                    onAtChanged: {
                        if (!tileItem) return
                        enrol()
                        // A relayout that moves the tile keeps the keyboard's place on it.
                        if (tileItem.activeFocus) mosaic.keyIndex = at
                    }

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
                        if ("tabStop" in made) made.tabStop = Qt.binding(() => mosaic.tabIndex === cell.at)
                        else made.activeFocusOnTab = Qt.binding(() => mosaic.tabIndex === cell.at)
                        made.activeFocusChanged.connect(() => {
                            // Heard as the mosaic goes, its tiles losing the keyboard with it.
                            if (typeof mosaic === "undefined" || !mosaic) return
                            if (made.activeFocus) {
                                mosaic.keyIndex = cell.at
                                mosaic.keyHeld = true
                            } else if (mosaic.keyIndex === cell.at) {
                                Qt.callLater(mosaic.settle)
                            }
                        })
                        tileItem = made
                        enrol()
                        if (mosaic.pendingFocus === at) {
                            mosaic.pendingFocus = -1
                            made.forceActiveFocus(Qt.OtherFocusReason)
                        }
                    }
                    Component.onDestruction: {
                        if (mosaic.keyIndex === at) Qt.callLater(mosaic.settle)
                        if (enrolled >= 0 && mosaic.tiles[enrolled] === tileItem) {
                            delete mosaic.tiles[enrolled]
                            mosaic.tilesTick++
                        }
                        if (tileItem) tileItem.destroy()
                    }
                }
            }
        }
    }
}
