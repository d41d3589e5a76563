import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Tray

// The badge legend open under the support panel's column, each picture beside its words, and the
// pictures themselves at their own size: every badge, then downloading at no, a third and all of
// its progress.
Rectangle {
    width: 440
    height: column.implicitHeight + 32
    color: Environment.palette.bg
    Column {
        id: column
        x: 16
        y: 16
        width: 408
        spacing: 20
        BadgeLegend { width: 408; open: true }
        Row {
            spacing: 8
            Repeater {
                model: ["pinned", "cached", "cloud", "downloading", "uploading", "failed", "inUse", "remoteUpload"]
                BadgeImage { required property string modelData; badge: modelData }
            }
        }
        Row {
            spacing: 8
            BadgeImage { badge: "downloading"; progress: 0 }
            BadgeImage { badge: "downloading"; progress: 0.33 }
            BadgeImage { badge: "downloading"; progress: 1 }
            BadgeImage { badge: "cached"; progress: 0.5 }
        }
    }
}
