import QtQuick
import Pelk.Design

// A team drive's picture in a square `side` across: its image fitted with its proportions kept, or
// the "externaldrive" symbol in ink2 without one, however large the square.
Item {
    id: art
    property var drive: ({})
    property real side: 32
    readonly property bool hasImage: !!(drive && drive.image)
    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    Image {
        objectName: "driveImage"
        anchors.fill: parent
        visible: art.hasImage
        source: art.hasImage ? art.drive.image : ""
        sourceSize: Qt.size(art.side * 2, art.side * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
    Symbol {
        objectName: "driveSymbol"
        anchors.centerIn: parent
        visible: !art.hasImage
        name: "externaldrive"
        width: 16
        height: 16
        color: art.Environment.palette.ink2
    }
}
