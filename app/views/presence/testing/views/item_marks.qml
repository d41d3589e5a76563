import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Presence

// Item marks as a list's state column draws them, each beside its item's name: files open on
// another device with and without the avatar (a person, a device, nobody named), a file whose
// residency is not known yet over a file open elsewhere, then plain residency marks. Render at
// 360x300.
Rectangle {
    width: 360
    height: 300
    color: Environment.palette.bg
    readonly property var cases: [
        { photo: true, item: MainWindowValues.item({ id: 1, name: "Cut 04.prproj", openBy: "Ana Lima", openOn: "Studio" }) },
        { photo: false, item: MainWindowValues.item({ id: 2, name: "Cut 04.prproj (no photo)", openBy: "Ana Lima", openOn: "Studio" }) },
        { photo: true, item: MainWindowValues.item({ id: 3, name: "Grade.drp (by its device)", openBy: "", openOn: "Edit bay" }) },
        { photo: true, item: MainWindowValues.item({ id: 4, name: "Notes.txt (nobody named)", openBy: "" }) },
        { photo: true, item: MainWindowValues.item({ id: 5, name: "Open, residency unknown", residencyUnknown: true, openBy: "Bo Chen" }) },
        { photo: true, item: MainWindowValues.item({ id: 6, name: "Plates (unknown: nothing)", isFolder: true, residencyUnknown: true }) },
        { photo: true, item: MainWindowValues.item({ id: 7, name: "A001_C002.mov", badge: "downloading", progress: 0.4 }) },
        { photo: true, item: MainWindowValues.item({ id: 8, name: "Budget.xlsx", badge: "pinned" }) },
        { photo: true, item: MainWindowValues.item({ id: 9, name: "Archive.zip", badge: "cloud" }) },
    ]
    Column {
        x: 12
        y: 12
        spacing: 0
        Repeater {
            model: cases
            Item {
                required property var modelData
                width: 336
                height: 30
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.item.name
                    font: Tokens.textStyle("body")
                    color: Environment.palette.ink
                }
                ItemMark {
                    x: 336 - 44
                    anchors.verticalCenter: parent.verticalCenter
                    item: modelData.item
                    photo: modelData.photo
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Environment.palette.edge }
            }
        }
    }
}
