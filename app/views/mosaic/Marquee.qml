import QtQuick
import Pelk.Mosaic

// A folder page's items in one justified mosaic: each tile as wide as its picture's aspect allows
// (the probed shape in `shapes`, else 1 for a folder, 3:2 for a still and 16:9 for anything else),
// folders as folder squares with their summaries and everything else as picture tiles. The rows
// are broken at `rest` while the marquee is at least that wide; the row height is derived from
// the layout width. When new `shapes` come in, the tiles they name take their measured aspects and
// the rows are laid out again.
//
// A click on a picture tile selects it and a double click opens it; a folder square opens on one
// click and is never drawn selected, so a `selection` naming a folder selects nothing. An arrow
// that takes the keyboard to a picture tile selects it; to a folder square, only the keyboard
// moves there (Return or Space opens it).
JustifiedMosaic {
    id: marquee

    // Folder summaries (folderSummary values) by item id in decimal; a folder without one still
    // shows its square, without the summary's details.
    property var summaries: ({})
    // Probed shapes by item id in decimal, { aspect, duration }, as ShapedFolder publishes them.
    property var shapes: ({})
    property color tint: "grey"

    signal select(var item)
    signal open(var item)

    onMoved: item => { if (!item.isFolder) marquee.select(item) }

    // The layout takes every item's aspect at once over the shapes; `aspect` answers for one.
    tileShapes: marquee.shapes
    aspect: item => MosaicTiles.aspect(item, marquee.shapes)
    target: undefined

    tile: Component {
        FocusScope {
            id: cell
            property var item
            // The square or tile inside is the mosaic's Tab stop.
            property bool tabStop: false

            Loader {
                objectName: "folderTile"
                anchors.fill: parent
                active: cell.item !== undefined && cell.item.isFolder
                focus: active
                sourceComponent: FolderSquare {
                    focus: true
                    activeFocusOnTab: cell.tabStop
                    item: cell.item
                    summary: marquee.summaries[String(cell.item.id)]
                    tint: marquee.tint
                    onOpen: marquee.open(cell.item)
                }
            }
            Loader {
                objectName: "pictureTile"
                anchors.fill: parent
                active: cell.item !== undefined && !cell.item.isFolder
                focus: active
                sourceComponent: MosaicTile {
                    focus: true
                    activeFocusOnTab: cell.tabStop
                    item: cell.item
                    shape: marquee.shapes[String(cell.item.id)]
                    tint: marquee.tint
                    selected: marquee.selection !== undefined && marquee.selection !== null
                              && Number(marquee.selection) === cell.item.id
                    onSelect: marquee.select(cell.item)
                    onOpen: marquee.open(cell.item)
                }
            }
        }
    }
}
