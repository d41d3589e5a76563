import QtQuick
import Pelk.Design

// The player's glass chrome: the palette's black at 72% on a rounded rectangle of `radius` (a large
// one draws a capsule), inside a 1-wide rim of chalk at 12%.
Item {
    id: glass
    property real radius: 12
    readonly property var palette_: Environment.palette
    readonly property real shapeRadius: Math.min(radius, width / 2, height / 2)

    Rectangle {
        objectName: "ground"
        anchors.fill: parent
        radius: glass.shapeRadius
        color: Qt.rgba(glass.palette_.driveBlack.r, glass.palette_.driveBlack.g, glass.palette_.driveBlack.b, 0.72)
    }
    Rectangle {
        objectName: "rim"
        anchors.fill: parent
        radius: glass.shapeRadius
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(glass.palette_.driveChalk.r, glass.palette_.driveChalk.g, glass.palette_.driveChalk.b, 0.12)
    }
}
