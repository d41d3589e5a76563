import QtQuick
import Pelk.Design
import Pelk.Columns
import Pelk.MainWindow

// Column rows roomy (left) and compact (right): a lit folder, a file another device has open, a
// long name cut in its middle, a download under way, a row under the pointer and one pressed.
// Render at 600x260.
Rectangle {
    width: 600
    height: 260
    color: Environment.palette.bg
    readonly property var items: [
        MainWindowValues.item({ id: 1, name: "Dailies", isFolder: true }),
        MainWindowValues.item({ id: 2, name: "Take notes.pdf", badge: "pinned", openBy: "Grace Hopper" }),
        MainWindowValues.item({ id: 3, name: "A very long clip name from the second camera unit, day three.mov", badge: "cloud" }),
        MainWindowValues.item({ id: 4, name: "A001_C002.mov", badge: "downloading", progress: 0.4 }),
        MainWindowValues.item({ id: 5, name: "Budget.xlsx", badge: "cached" })
    ]
    Repeater {
        model: 2
        Column {
            required property int index
            x: 12 + index * 296
            y: 12
            width: 280
            Repeater {
                model: items
                ColumnRow {
                    required property var modelData
                    required property int index
                    width: 280
                    item: modelData
                    lit: index === 0
                    compact: parent.index === 1
                    hovering: index === 3
                    pressing: index === 4
                }
            }
        }
    }
}
