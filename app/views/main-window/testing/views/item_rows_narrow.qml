import QtQuick
import Pelk.Design
import Pelk.MainWindow

// One list at the widths where its columns give way (824, where every column fits; 700, the
// marks only; 540, modified left out; 488, the list beside the inspector in a 960-wide window), and
// names in Hebrew and Arabic beside Latin ones, each by its picture at the leading edge, once as
// the window lays them out and once mirrored. Render at 860x960.
Rectangle {
    width: 860
    height: 960
    color: Environment.palette.bg
    readonly property var items: [
        MainWindowValues.item({ id: 1, name: "A001_C002_0412.mov", size: 1300000, badge: "pinned",
                                modified: new Date(2026, 11, 19, 8, 30) }),
        MainWindowValues.item({ id: 2, name: "\u05e9\u05d9\u05e8 \u05e4\u05ea\u05d9\u05d7\u05d4.wav", size: 2400000,
                                badge: "cloud", modified: new Date(2026, 11, 18, 17, 45) }),
        MainWindowValues.item({ id: 3, name: "\u0645\u0634\u0647\u062f \u0627\u0644\u0628\u062d\u0631.jpg",
                                size: 117000,
                                badge: "cached", modified: new Date(2026, 11, 2, 9, 5) }),
        MainWindowValues.item({ id: 4, name: "Dailies", isFolder: true, residencyUnknown: false, badge: "pinned" })
    ]
    component Listed: Column {
        id: listed
        property bool mirrored: false
        LayoutMirroring.enabled: mirrored
        LayoutMirroring.childrenInherit: true
        ListHeader { width: listed.width; frames: true }
        Repeater {
            model: items
            ItemRow {
                required property var modelData
                width: listed.width
                item: modelData
                frames: true
                builtAt: new Date(2026, 11, 19, 12, 0)
            }
        }
    }
    Column {
        x: 16
        y: 8
        spacing: 16
        Listed { width: 824 }
        Listed { width: 700 }
        Listed { width: 540 }
        Row {
            spacing: 16
            Listed { width: 488 }
            Listed { width: 320; mirrored: true }
        }
    }
}
