import QtQuick
import Pelk.Design

// A key's progress label: a 12 ring and one word, 4 apart. Downloading gives the ring the
// download's fraction (it spins while that is unknown); installing spins.
Row {
    id: label
    property bool installing: false
    property var fraction: undefined
    property color tint: Environment.palette.updateAvailable
    property color color: Environment.palette.ink
    property font font: Tokens.textStyle("body")
    spacing: 4
    UpdateRing {
        objectName: "ring"
        anchors.verticalCenter: parent.verticalCenter
        size: 12
        tint: label.tint
        fraction: label.installing ? undefined : label.fraction
    }
    Text {
        objectName: "word"
        anchors.verticalCenter: parent.verticalCenter
        text: label.installing ? "Installing" : "Downloading"
        textFormat: Text.PlainText
        font: label.font
        color: label.color
    }
}
