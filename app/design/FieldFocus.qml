import QtQuick
import Pelk.Design

// A text field's focus outline, laid over the field (it fills its parent): the field's own shape,
// a rounded rectangle of `radius` (a capsule at Tokens.metrics.capsule), stroked 1 wide inside its
// edge in focusColor, at full strength with increased contrast and half otherwise. It shows at
// once when `on` (never animated) and takes no clicks. Put it on fields that also set
// ControlStyle.noFocusEffect, so the style's own frame does not show beside it.
Item {
    id: outline
    property bool on: false
    property real radius: Tokens.metrics.rControl

    anchors.fill: parent
    enabled: false

    Rectangle {
        objectName: "stroke"
        anchors.fill: parent
        radius: Math.min(outline.radius, width / 2, height / 2)
        color: "transparent"
        border.width: 1
        readonly property color ink: outline.Environment.palette.focusColor
        border.color: Qt.rgba(ink.r, ink.g, ink.b, outline.Environment.increaseContrast ? 1 : 0.5)
        opacity: outline.on ? 1 : 0
    }
}
