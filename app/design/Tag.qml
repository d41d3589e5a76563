import QtQuick
import Pelk.Design

// A small tag: the text in the caption style on one line in ink2, 4 of padding a side, at least
// 16 high, outlined inside its edge in edgeStrong on a rounded rectangle of 6; no fill. Read out as
// its text.
Item {
    id: tag
    property string text
    readonly property alias label: label

    // Whole points are whole device pixels at 1x and 2x, so the outline stays sharp.
    implicitWidth: Math.ceil(label.implicitWidth + 8)
    implicitHeight: Math.max(Tokens.metrics.sizeTagSm, Math.ceil(label.implicitHeight))
    // A screen reader reads the tag: "Coming soon" is often the only word of why a key is disabled.
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        id: label
        anchors.centerIn: parent
        text: tag.text
        textFormat: Text.PlainText
        maximumLineCount: 1
        font: Tokens.textStyle("caption")
        color: tag.Environment.palette.ink2
    }
    Rectangle {
        objectName: "outline"
        anchors.fill: parent
        radius: Tokens.metrics.rTag
        color: "transparent"
        border.width: 1
        border.color: tag.Environment.palette.edgeStrong
    }
}
