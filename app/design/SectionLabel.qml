import QtQuick
import Pelk.Design

// A section heading: `text` upper-cased (language-independent), caption style, spaced by the
// `label` tracking, in ink3.
Item {
    id: heading
    property string text
    readonly property alias label: label

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        text: heading.text.toUpperCase()
        textFormat: Text.PlainText
        font.family: Tokens.textStyle("caption").family
        font.pixelSize: Tokens.textStyle("caption").pixelSize
        font.letterSpacing: Tokens.tracking("label")
        color: heading.Environment.palette.ink3
    }
}
