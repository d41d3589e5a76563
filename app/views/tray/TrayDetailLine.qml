import QtQuick
import Pelk.Design

// A row's detail as the tray writes it: a Tag first when `tag` is given, then the text, 4 apart and
// centred on each other, in the callout style and ink3, one line, cut off at the right when the row
// gives it less than its length; `figures` sets the digits at one width so a column of numbers
// keeps still.
Item {
    id: line
    property string tag: ""
    property string text
    property bool figures: false
    readonly property real textX: tagItem.visible ? tagItem.width + 4 : 0

    implicitWidth: textX + label.implicitWidth
    implicitHeight: Math.max(tagItem.visible ? tagItem.implicitHeight : 0, label.implicitHeight)

    Tag {
        id: tagItem
        objectName: "tag"
        visible: line.tag !== ""
        text: line.tag
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        id: label
        objectName: "text"
        x: line.textX
        width: Math.max(0, Math.min(implicitWidth, line.width - line.textX))
        text: line.text
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        font: line.figures ? Tokens.monospacedDigits(Tokens.textStyle("callout")) : Tokens.textStyle("callout")
        color: line.Environment.palette.ink3
        anchors.verticalCenter: parent.verticalCenter
    }
}
