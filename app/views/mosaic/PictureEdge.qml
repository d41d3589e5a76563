import QtQuick
import Qt5Compat.GraphicalEffects
import Pelk.Design

// What holds a tile's content (its children): clipped to a rounded rectangle of `radius`, with the
// edge drawn 1 inside it (a sheen along the top fading into the rim colour by a third of the
// height, or with increased contrast a solid ruleStrong line) and, when `selected`, the selection
// outline over it: 2 in inkStrong with a 1 line of the scrim colour inside it, 2 further in.
Item {
    id: edge
    property real radius: 4
    property bool selected: false
    default property alias content: body.data

    readonly property bool contrast: Environment.increaseContrast
    readonly property var palette_: Environment.palette

    Item {
        id: body
        objectName: "body"
        anchors.fill: parent
        layer.enabled: edge.radius > 0
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: body.width; height: body.height; radius: edge.radius }
        }
    }

    Rectangle {
        id: rimShape
        anchors.fill: parent
        radius: edge.radius
        color: "transparent"
        border.width: 1
        border.color: "white"
        visible: false
    }
    Rectangle {
        objectName: "solidEdge"
        anchors.fill: parent
        radius: edge.radius
        color: "transparent"
        border.width: 1
        border.color: edge.palette_.edgeStrong
        visible: edge.contrast
    }
    LinearGradient {
        objectName: "sheenEdge"
        anchors.fill: parent
        visible: !edge.contrast
        source: rimShape
        start: Qt.point(0, 0)
        end: Qt.point(0, height)
        gradient: Gradient {
            GradientStop { position: 0; color: edge.palette_.mediaSpecular }
            GradientStop { position: 0.32; color: edge.palette_.mediaEdge }
        }
    }

    Rectangle {
        objectName: "outline"
        anchors.fill: parent
        radius: edge.radius
        color: "transparent"
        border.width: 2
        border.color: edge.palette_.focusColor
        visible: edge.selected
    }
    Rectangle {
        objectName: "innerOutline"
        anchors.fill: parent
        anchors.margins: 2
        radius: Math.max(0, edge.radius - 2)
        color: "transparent"
        border.width: 1
        border.color: edge.palette_.mediaScrim
        visible: edge.selected
    }
}
