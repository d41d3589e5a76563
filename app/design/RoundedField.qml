import QtQuick
import QtQuick.Templates as T
import Pelk.Design

// A one-line text field with a rounded border: 28 high, 8 of padding a side, the body's text in ink
// on the surface, its placeholder in ink3 while it is empty, a selection in the accent; faded while
// disabled. It draws no focus effect of its own, and the style draws none.
T.TextField {
    id: field
    readonly property var palette_: Environment.palette

    implicitWidth: 160
    implicitHeight: Tokens.metrics.sizeSm
    leftPadding: Tokens.metrics.spaceSm
    rightPadding: Tokens.metrics.spaceSm
    verticalAlignment: TextInput.AlignVCenter
    placeholderTextColor: palette_.ink3
    color: palette_.ink
    selectionColor: palette_.accent
    selectedTextColor: palette_.accentInk
    font: Tokens.textStyle("body")
    opacity: enabled ? 1 : 0.6
    Text {
        objectName: "placeholder"
        x: field.leftPadding
        y: field.topPadding
        width: field.width - field.leftPadding - field.rightPadding
        height: field.height - field.topPadding - field.bottomPadding
        visible: field.text === "" && field.preeditText === ""
        text: field.placeholderText
        textFormat: Text.PlainText
        font: field.font
        color: field.placeholderTextColor
        verticalAlignment: field.verticalAlignment
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    background: Rectangle {
        radius: Tokens.metrics.rControl
        color: field.palette_.surface
        border.width: 1
        border.color: field.palette_.edgeStrong
    }
}
