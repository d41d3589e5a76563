import QtQuick
import Pelk.Design
import Pelk.Updates

// The primary key that hands the drive's folder to the file manager: "Open in Files" with the folder
// symbol in the update keys' label style, answering Return as every primary key does.
FRKey {
    id: key
    text: "Open in Files"
    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        UpdateKeyLabel {
            id: label
            anchors.centerIn: parent
            title: key.text
            symbol: "folder"
            font: key.font
            color: key.Environment.palette.accentInk
            // The key itself carries the name; said twice, a reader would read two keys.
            Accessible.ignored: true
            Accessible.name: ""
        }
    }
}
