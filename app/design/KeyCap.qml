import QtQuick
import Pelk.Design

// A keyboard key's caption in a well of 4-point corners; otherwise as a count chip.
Item {
    id: cap
    property string text
    readonly property alias label: label

    // Whole points are whole device pixels at 1x and 2x, so the well's rim stays sharp.
    implicitWidth: Math.max(20, Math.ceil(label.implicitWidth + 8))
    implicitHeight: Math.max(20, Math.ceil(label.implicitHeight))

    Well { anchors.fill: parent; radius: Tokens.metrics.rRule }
    Text {
        id: label
        anchors.centerIn: parent
        text: cap.text
        textFormat: Text.PlainText
        font: Tokens.monospacedDigits(Tokens.textStyle("caption"))
        color: cap.Environment.palette.ink2
    }
}
