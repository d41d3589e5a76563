import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Testing

// Files dragged over folders ring them: a folder row and a compact one (corners 8), a shape with
// corners 12 and a square one (corners 0), each under a drag of files as the toolkit delivers it;
// beside them a file row under the same drag, which takes no drop and is not ringed. No item
// verbs are set: the ring shows all the same. Render at 760x360.
Rectangle {
    id: root
    width: 760
    height: 360
    color: Environment.palette.bg

    function item(fields) { return MainWindowValues.item(Object.assign({ residencyUnknown: false }, fields)) }

    Column {
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
        ItemRow {
            width: parent.width
            item: root.item({ id: 1, name: "Sound", isFolder: true, badge: "pinned" })
            builtAt: new Date(2026, 11, 19, 12, 0)
            FilesHeldOver {}
        }
        ItemRow {
            width: parent.width
            item: root.item({ id: 2, name: "Score mix.wav", size: 2400000, badge: "cloud" })
            builtAt: new Date(2026, 11, 19, 12, 0)
            FilesHeldOver {}
        }
        ItemRow {
            width: 360
            compact: true
            item: root.item({ id: 3, name: "Dailies", isFolder: true, badge: "cloud" })
            FilesHeldOver {}
        }
        Row {
            spacing: 16
            Rectangle {
                width: 200
                height: 120
                radius: 12
                color: Environment.palette.quietFill
                ItemVerbs { item: root.item({ id: 4, name: "Day 1", isFolder: true }); radius: 12 }
                FilesHeldOver {}
            }
            Rectangle {
                width: 200
                height: 120
                radius: 0
                color: Environment.palette.quietFill
                ItemVerbs { item: root.item({ id: 5, name: "Day 2", isFolder: true }); radius: 0 }
                FilesHeldOver {}
            }
        }
    }
}
