import QtQuick
import Pelk.MainWindow
import Pelk.Share
import Pelk.Mosaic

// A folder page whose items are of several sorts, in up to three sections, always in this order
// and each only when it has items: "Folders", the subfolders as folder squares in justified rows;
// the clips and stills as picture tiles in justified rows, titled "Clips" when all are clips,
// "Stills" when all are stills, else "Media"; and every other file as file cards in adaptive
// columns (at least 256 wide, 8 apart, rows 8 apart), titled "Documents" when all are documents,
// spreadsheets or timelines, else "Files". Sections are 24 apart; a section's header (its title
// and count) is 12 above its content.
//
// The marquee's width is the live width of the page column; `full` is the picture section's own
// width, its mosaic kept `bleed` clear on the leading side. Both justified sections aim for the
// row height derived from `restWidth` when one is given, else from the live column width, never
// from `full`. Headers, the folders' mosaic and the file grid are inset by `column`.
//
// A folder square opens on one click and is never drawn selected; a picture tile or a file card
// selects on a click and opens on a double click. The arrows work each justified section as
// JustifiedMosaic says: one that reaches a picture tile selects it, one that reaches a folder
// square only takes the keyboard there; in the file grid they select the card they reach, along
// the order left and right and a row at a time up and down. Each section is one Tab stop.
// `reveal(top, bottom)` asks, in the mixed mosaic's own coordinates, for what the keyboard
// reached to be scrolled into view.
Item {
    id: mixed

    // Folder summaries (folderSummary values) by item id in decimal.
    property var summaries: ({})
    // mwItem values in page order.
    property var items: []
    // Probed shapes by item id in decimal, { aspect, duration }, as ShapedFolder publishes them.
    property var shapes: ({})
    property real full: width
    // Settled widths of the column and of the picture section; undefined: none.
    property var restWidth: undefined
    property var restFull: undefined
    property real bleed: 0
    property var column: ({ top: 0, leading: 0, bottom: 0, trailing: 0 })
    property color tint: "grey"
    // The selected item's id, or undefined.
    property var selection: undefined

    signal select(var item)
    signal open(var item)
    signal reveal(real top, real bottom)

    function revealIn(section, top, bottom) {
        const at = section.mapToItem(mixed, 0, top).y
        mixed.reveal(at, at + bottom - top)
    }

    readonly property real target: sections.target(restWidth, width)

    implicitHeight: stack.height

    function selects(item) {
        return selection !== undefined && selection !== null && Number(selection) === item.id
    }
    function inset(edge) { return column && column[edge] !== undefined ? column[edge] : 0 }

    MosaicSections {
        id: sections
        items: mixed.items
    }

    component Header: Item {
        id: header
        property alias title: line.title
        property alias count: line.count
        width: parent ? parent.width : 0
        implicitHeight: mixed.inset("top") + line.height + mixed.inset("bottom")
        SectionHeader {
            id: line
            objectName: "header"
            x: mixed.inset("leading")
            y: mixed.inset("top")
        }
    }

    Column {
        id: stack
        width: mixed.width
        spacing: 24

        Loader {
            objectName: "foldersSection"
            width: stack.width
            active: sections.folders.length > 0
            visible: active
            sourceComponent: Column {
                spacing: 12
                Header { title: "Folders"; count: sections.folders.length }
                Item {
                    width: parent.width
                    implicitHeight: mixed.inset("top") + folders.height + mixed.inset("bottom")
                    JustifiedMosaic {
                        id: folders
                        objectName: "folders"
                        x: mixed.inset("leading")
                        y: mixed.inset("top")
                        width: Math.max(0, parent.width - mixed.inset("leading") - mixed.inset("trailing"))
                        height: implicitHeight
                        items: sections.folders
                        expectedWidth: mixed.width
                        // Squares whatever shapes the folders have.
                        tileShapes: ({})
                        target: mixed.target
                        rest: mixed.restWidth
                        onReveal: (top, bottom) => mixed.revealIn(folders, top, bottom)
                        tile: FolderSquare {
                            summary: item ? mixed.summaries[String(item.id)] : undefined
                            tint: mixed.tint
                            onOpen: mixed.open(item)
                        }
                    }
                }
            }
        }

        Loader {
            objectName: "picturesSection"
            width: stack.width
            active: sections.pictures.length > 0
            visible: active
            sourceComponent: Column {
                spacing: 12
                Header { title: sections.picturesTitle; count: sections.pictures.length }
                Item {
                    width: mixed.full
                    implicitHeight: pictures.height
                    JustifiedMosaic {
                        id: pictures
                        objectName: "pictures"
                        x: mixed.bleed
                        width: Math.max(0, mixed.full - mixed.bleed)
                        height: implicitHeight
                        items: sections.pictures
                        expectedWidth: mixed.full
                        tileShapes: mixed.shapes
                        target: mixed.target
                        rest: mixed.restFull
                        selection: mixed.selection
                        onMoved: item => mixed.select(item)
                        onReveal: (top, bottom) => mixed.revealIn(pictures, top, bottom)
                        tile: MosaicTile {
                            shape: item ? mixed.shapes[String(item.id)] : undefined
                            tint: mixed.tint
                            selected: item !== undefined && mixed.selects(item)
                            onSelect: mixed.select(item)
                            onOpen: mixed.open(item)
                        }
                    }
                }
            }
        }

        Loader {
            objectName: "filesSection"
            width: stack.width
            active: sections.files.length > 0
            visible: active
            sourceComponent: Column {
                spacing: 12
                Header { title: sections.filesTitle; count: sections.files.length }
                Item {
                    width: parent.width
                    implicitHeight: mixed.inset("top") + grid.height + mixed.inset("bottom")
                    FileGrid {
                        id: grid
                        x: mixed.inset("leading")
                        y: mixed.inset("top")
                        width: Math.max(0, parent.width - mixed.inset("leading") - mixed.inset("trailing"))
                    }
                }
            }
        }
    }

    // The file cards, made only for the rows within the enclosing Flickable's viewport and one
    // screen above and below it (every row without a Flickable around the marquee).
    component FileGrid: Item {
        id: grid
        objectName: "files"
        readonly property var files: sections.files
        readonly property int columns: sections.columns(width, 256, 8)
        readonly property real cardWidth: (width - 8 * (columns - 1)) / columns
        readonly property int rows: Math.ceil(files.length / columns)
        readonly property Flickable flickable: {
            for (let p = grid.parent; p; p = p.parent) {
                if (p instanceof Flickable)
                    return p
            }
            return null
        }
        readonly property real topInContent: {
            void grid.y
            void mixed.y
            void stack.height
            return flickable ? grid.mapToItem(flickable.contentItem, 0, 0).y : 0
        }
        readonly property real viewTop: flickable ? flickable.contentY - topInContent - flickable.height : -Infinity
        readonly property real viewBottom: flickable ? viewTop + 3 * flickable.height : Infinity

        height: rows > 0 ? rows * 64 + (rows - 1) * 8 : 0

        // The keyboard, as in a list: the card that has it stays the stop while it has it, else
        // the selected card, else the first card made.
        readonly property int selectedIndex: {
            for (let i = 0; i < files.length; ++i) if (mixed.selects(files[i])) return i
            return -1
        }
        readonly property int firstMade: Math.max(0, Math.floor((viewTop - 64) / 72) + 1)
        readonly property int lastMade: Math.min(files.length - 1, Math.ceil(viewBottom / 72) * columns - 1)
        readonly property int tabIndex: keyHeld ? keyIndex
                                      : selectedIndex >= firstMade * columns && selectedIndex <= lastMade ? selectedIndex
                                      : Math.min(files.length - 1, firstMade * columns)
        property int keyIndex: -1
        property bool keyHeld: false
        property int pendingFocus: -1
        function settle() {
            const place = cards.itemAt(keyIndex)
            keyHeld = place !== null && place.item !== null && place.item.activeFocus
        }
        function takeKeyboard(index) {
            const place = cards.itemAt(index)
            if (place && place.item) {
                pendingFocus = -1
                place.item.forceActiveFocus(Qt.OtherFocusReason)
            } else {
                pendingFocus = index
            }
        }
        Keys.onPressed: (event) => {
            if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier | Qt.ShiftModifier)) return
            const from = keyHeld ? keyIndex : selectedIndex
            const to = MainWindowValues.gridMove(files.length, columns, from, event.key)
            if (to < 0) return
            event.accepted = true
            mixed.select(files[to])
            const top = Math.floor(to / columns) * 72
            mixed.revealIn(grid, top, top + 64)
            takeKeyboard(to)
        }

        Repeater {
            id: cards
            model: grid.files.length
            delegate: Loader {
                id: place
                required property int index
                readonly property var file: grid.files[index]
                objectName: "cardPlace"
                x: (index % grid.columns) * (grid.cardWidth + 8)
                y: Math.floor(index / grid.columns) * 72
                width: grid.cardWidth
                height: 64
                active: y + height > grid.viewTop && y < grid.viewBottom
                sourceComponent: FileCard {
                    objectName: "card"
                    item: place.file
                    selected: mixed.selects(place.file)
                    activeFocusOnTab: place.index === grid.tabIndex
                    onSelect: mixed.select(place.file)
                    onOpen: mixed.open(place.file)
                    onActiveFocusChanged: {
                        if (activeFocus) {
                            grid.keyIndex = place.index
                            grid.keyHeld = true
                        } else if (grid.keyIndex === place.index) {
                            Qt.callLater(grid.settle)
                        }
                    }
                    Component.onCompleted: if (grid.pendingFocus === place.index) {
                        grid.pendingFocus = -1
                        forceActiveFocus(Qt.OtherFocusReason)
                    }
                }
            }
        }
    }
}
