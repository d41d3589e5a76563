import QtQuick
import QtQuick.Templates as T
import Pelk.Design

// A checkbox with its label: a 14 by 14 box rounded 4, an edge in ink3 while off, the accent with
// a checkmark in accentInk while on, the label in the callout style 6 after it. Disabled, the whole
// sits at 0.6. The focus ring lies around the box.
T.CheckBox {
    id: box
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    spacing: 6
    opacity: enabled ? 1 : 0.6
    leftPadding: implicitIndicatorWidth + spacing
    implicitWidth: leftPadding + implicitContentWidth
    implicitHeight: Math.max(Tokens.metrics.hitTarget, implicitIndicatorHeight, implicitContentHeight)

    indicator: Rectangle {
        objectName: "box"
        x: 0
        y: Math.round((box.height - height) / 2)
        implicitWidth: 14
        implicitHeight: 14
        radius: 4
        color: box.checked ? box.Environment.palette.accent
                           : box.hovered ? box.Environment.palette.stateHover : "transparent"
        border.width: box.checked ? 0 : 1
        border.color: box.Environment.palette.ink3
        Symbol {
            objectName: "check"
            anchors.centerIn: parent
            width: 10
            height: 10
            visible: box.checked
            name: "checkmark"
            color: box.Environment.palette.accentInk
        }
        FocusRing { on: box.visualFocus; radius: 4 }
    }
    contentItem: Text {
        verticalAlignment: Text.AlignVCenter
        text: box.text
        textFormat: Text.PlainText
        font: Tokens.textStyle("callout")
        color: box.Environment.palette.ink
    }
}
