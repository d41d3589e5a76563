import QtQuick
import Pelk.Design

// A keyboard key's caption in a well of 4-point corners; otherwise as a count chip.
Item {
    id: cap
    property string text
    readonly property alias label: label

    implicitWidth: Math.max(20, label.implicitWidth + 8)
    implicitHeight: Math.max(20, label.implicitHeight)

    Well { anchors.fill: parent; radius: Tokens.metrics.rRule }
    Text {
        id: label
        anchors.centerIn: parent
        text: cap.text
        textFormat: Text.PlainText
        font: Tokens.textStyle("caption")
        color: cap.Environment.palette.ink2
    }
}
