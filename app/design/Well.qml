import QtQuick
import Pelk.Design

// A sunken ground for chips and bars, filling the frame it is given: quietFill with an inner
// shadow drawn over it (black 45 %, blur 2, 1 down) and an outline of ink at 7 % centred on the
// edge. `radius` picks the shape: a rounded rectangle, or a capsule at Tokens.metrics.capsule.
Item {
    id: well
    property real radius: 0
    readonly property real shapeRadius: Math.min(radius, width / 2, height / 2)

    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        radius: well.shapeRadius
        color: well.Environment.palette.quietFill
    }
    InsetShadow {
        anchors.fill: parent
        radius: well.shapeRadius
        blur: 2
        offset: Qt.point(0, 1)
        shadowOpacity: 0.45
    }
    // Centred on the outline: half outside, half inside.
    Rectangle {
        objectName: "outline"
        anchors.fill: parent
        anchors.margins: -0.5
        radius: well.shapeRadius + 0.5
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(well.Environment.palette.ink.r, well.Environment.palette.ink.g,
                              well.Environment.palette.ink.b, 0.07)
    }
}
