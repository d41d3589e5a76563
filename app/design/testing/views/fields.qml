import QtQuick
import QtQuick.Controls
import Pelk.Design

// Text fields with their focus outline: a rounded and a capsule field of our own drawing, without
// and with the outline; the style's own text field at rest, and focused with noFocusEffect (it
// shows its caret and no frame of the style's).
Column {
    x: 8
    y: 8
    spacing: 10
    component Field: Rectangle {
        property alias outline: outline
        property alias hint: hint.text
        width: 150
        height: 28
        color: Environment.palette.surface
        border.width: 1
        border.color: Environment.palette.edgeStrong
        Text { id: hint; x: 10; anchors.verticalCenter: parent.verticalCenter; color: Environment.palette.ink3; font: Tokens.textStyle("body") }
        FieldFocus { id: outline; radius: parent.radius }
    }
    Row {
        spacing: 10
        Field { radius: 8; hint: "Drive name" }
        Field { radius: 8; hint: "Drive name"; outline.on: true }
    }
    Row {
        spacing: 10
        Field { radius: height / 2; hint: "Search people"; outline.radius: Tokens.metrics.capsule }
        Field { radius: height / 2; hint: "Search people"; outline.radius: Tokens.metrics.capsule; outline.on: true }
    }
    Row {
        spacing: 10
        TextField { width: 150; text: "At rest" }
        TextField { width: 150; text: "Focused, no effect"; ControlStyle.noFocusEffect: true
                    Component.onCompleted: forceActiveFocus() }
    }
}
