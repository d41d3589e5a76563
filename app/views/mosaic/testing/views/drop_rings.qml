import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Testing
import Pelk.Mosaic

// Files dragged over mosaic tiles: folder squares (corners 10) with a cover and without a summary
// are ringed; a clip tile and a file card under the same drag take no drop and are not. Render at
// 640x330.
Rectangle {
    id: root
    width: 640
    height: 330
    color: Environment.palette.bg

    StandInPreviews {
        id: previews
        source: "/mnt/Cuts/Day 1"
        pictures: ({ "A001.jpg": Qt.size(3000, 2000), "A002.mov": Qt.size(1600, 900), "Intro.mov": Qt.size(1600, 900) })
    }
    ViewEnvironment.previews: previews

    function item(fields) { return MainWindowValues.item(fields) }

    Column {
        x: 16
        y: 16
        spacing: 12
        Row {
            spacing: 8
            FolderSquare {
                width: 140; height: 140
                item: root.item({ id: 10, name: "Day 1", isFolder: true })
                summary: MosaicTiles.summary({ items: 2, bytes: 4800000000, here: 2, badge: "pinned",
                                               cover: [root.item({ id: 21, name: "A001.jpg", badge: "pinned" }),
                                                       root.item({ id: 22, name: "A002.mov", badge: "pinned" })] })
                FilesHeldOver {}
            }
            FolderSquare {
                width: 140; height: 140
                item: root.item({ id: 13, name: "Unlisted", isFolder: true })
                FilesHeldOver {}
            }
            MosaicTile {
                width: 140; height: 140
                item: root.item({ id: 6, name: "Intro.mov", badge: "pinned" }); shape: ({ aspect: 1.78, duration: 3725 })
                FilesHeldOver {}
            }
        }
        FileCard {
            width: 236
            item: root.item({ id: 30, name: "Notes", size: 1500000, badge: "cloud" })
            FilesHeldOver {}
        }
    }
}
