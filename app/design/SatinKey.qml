import QtQuick
import Pelk.Design

// A raised, key-like plate: quietFillStrong (dark) or surface (light), a white sheen from the top
// to the centre (8 % dark, 60 % light), and a 1 outline inside the edge (ink at 16 % dark,
// edgeStrong light).
Item {
    id: key
    property real radius: Tokens.metrics.rButton
    readonly property bool dark: Environment.dark

    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        radius: key.radius
        color: key.dark ? key.Environment.palette.quietFillStrong : key.Environment.palette.surface
    }
    Rectangle {
        anchors.fill: parent
        radius: key.radius
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, key.dark ? 0.08 : 0.6) }
            GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0) }
        }
    }
    Rectangle {
        objectName: "outline"
        anchors.fill: parent
        radius: key.radius
        color: "transparent"
        border.width: 1
        border.color: key.dark ? Qt.rgba(key.Environment.palette.ink.r, key.Environment.palette.ink.g,
                                          key.Environment.palette.ink.b, 0.16)
                               : key.Environment.palette.edgeStrong
    }
}
