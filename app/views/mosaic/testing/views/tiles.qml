import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Testing
import Pelk.Mosaic

// The tiles for people to look at. First row: a local still at rest, the same hovered (forced),
// selected, a clip online only with its running time, a clip downloading at 42%. Second row:
// folder squares of four pictures, of one, of documents, without a summary, and a kept clip tile
// under increased contrast. Then file cards: a size, a transfer, one open on another device.
// Render at 760x460.
Rectangle {
    id: root
    width: 760
    height: 460
    color: Environment.palette.bg
    readonly property bool ready: true

    StandInPreviews {
        id: previews
        source: "/mnt/Cuts/Day 1"
        pictures: ({ "Beach.jpg": Qt.size(3000, 2000), "Intro.mov": Qt.size(1600, 900), "A001.jpg": Qt.size(3000, 2000),
                     "A002.mov": Qt.size(1600, 900), "A003.jpg": Qt.size(1080, 1920), "A004.mov": Qt.size(1600, 900) })
    }
    ViewEnvironment.previews: previews
    ViewEnvironment.mosaicHover: 2

    function item(fields) { return MainWindowValues.item(fields) }
    readonly property var cover: [item({ id: 21, name: "A001.jpg", badge: "pinned" }), item({ id: 22, name: "A002.mov", badge: "pinned" }),
                                  item({ id: 23, name: "A003.jpg", badge: "cached" }), item({ id: 24, name: "A004.mov", badge: "pinned" })]

    Column {
        x: 16
        y: 16
        spacing: 12
        Row {
            spacing: 8
            MosaicTile { width: 138; height: 92; item: root.item({ id: 1, name: "Beach.jpg", badge: "cached" }) }
            MosaicTile { width: 138; height: 92; item: root.item({ id: 2, name: "Beach.jpg", badge: "cached" }) }
            MosaicTile { width: 138; height: 92; selected: true; item: root.item({ id: 3, name: "Beach.jpg", badge: "pinned" }) }
            MosaicTile { width: 164; height: 92; item: root.item({ id: 4, name: "Intro.final.mov", badge: "cloud" }); shape: ({ aspect: 1.78, duration: 65 }) }
            MosaicTile { width: 138; height: 92; item: root.item({ id: 5, name: "Intro.mov", badge: "downloading", progress: 0.427 }); shape: ({ aspect: 1.78, duration: 65 }) }
        }
        Row {
            spacing: 8
            FolderSquare { width: 140; height: 140; item: root.item({ id: 10, name: "Day 1", isFolder: true })
                           summary: MosaicTiles.summary({ items: 12, bytes: 4800000000, here: 4, badge: "pinned", cover: root.cover }) }
            FolderSquare { width: 140; height: 140; item: root.item({ id: 11, name: "Day 2", isFolder: true })
                           summary: MosaicTiles.summary({ items: 3, bytes: 1500000, here: 1, badge: "downloading", progress: 0.3, cover: root.cover.slice(1, 3) }) }
            FolderSquare { width: 140; height: 140; item: root.item({ id: 12, name: "Scripts", isFolder: true })
                           summary: MosaicTiles.summary({ items: 2, bytes: 30000, kind: "document" }) }
            FolderSquare { width: 140; height: 140; item: root.item({ id: 13, name: "Unlisted", isFolder: true }) }
            MosaicTile { width: 140; height: 140; selected: true; Environment.increaseContrast: true
                         item: root.item({ id: 6, name: "Intro.mov", badge: "pinned" }); shape: ({ aspect: 1.78, duration: 3725 }) }
        }
        Row {
            spacing: 8
            FileCard { width: 236; item: root.item({ id: 30, name: "Notes", size: 1500000, badge: "cloud" }) }
            FileCard { width: 236; selected: true; item: root.item({ id: 31, name: "Budget.xlsx", size: 1500000, badge: "downloading", progress: 0.427 }) }
            FileCard { width: 236; item: root.item({ id: 32, name: "Cut 04.prproj", size: 1500000, badge: "cached", openBy: "Ana Lima", openOn: "Studio" }) }
        }
    }
}
