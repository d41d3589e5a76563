import QtQuick
import Pelk.Design
import Pelk.MainWindow

// Rows of one list without clips (32-point picture column) and the same items compact: a selected
// folder, a long name cut in its middle, a download under way, a file whose residency is not known
// yet (pressed) and an empty file. Render at 900x540.
Rectangle {
    width: 900
    height: 540
    color: Environment.palette.bg
    readonly property var items: [
        MainWindowValues.item({ id: 1, name: "Sound", isFolder: true, residencyUnknown: false, badge: "pinned" }),
        MainWindowValues.item({ id: 2, name: "A very long name of a spreadsheet from the second unit's budget, revised after day three.xlsx",
                                size: 48200, badge: "cloud", modified: new Date(2026, 11, 2, 9, 5) }),
        MainWindowValues.item({ id: 3, name: "Score mix.wav", size: 2400000000, badge: "downloading", progress: 0.42,
                                modified: new Date(2026, 11, 19, 8, 30) }),
        MainWindowValues.item({ id: 4, name: "Edit v3.fcpxml", size: 1264000, badge: "pinned", residencyUnknown: true }),
        MainWindowValues.item({ id: 5, name: "Empty notes.txt", size: 0, badge: "cached", modified: new Date(2026, 11, 18, 17, 45) })
    ]
    Column {
        x: 16
        y: 8
        width: parent.width - 32
        ListHeader { width: parent.width }
        Repeater {
            model: items
            ItemRow {
                required property var modelData
                required property int index
                width: parent.width
                item: modelData
                builtAt: new Date(2026, 11, 19, 12, 0)
                selected: index === 0
                pressing: index === 3
            }
        }
        Item { width: 1; height: 12 }
        Repeater {
            model: items
            ItemRow {
                required property var modelData
                width: 360
                item: modelData
                compact: true
            }
        }
    }
}
