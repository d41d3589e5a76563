import QtQuick
import QtQuick.Layouts
import Pelk.Design

// One row of a floating menu: the title in ink, then, at the right edge, an optional `trailing`
// text in monospaced digits and ink3 and an optional chevron; at least 32 high, padded 8 inside a
// row button that stands 4 in from the frame's sides.
RowButton {
    id: menuRow
    property string title
    property string trailing
    property bool chevron: false

    Layout.fillWidth: true
    Layout.leftMargin: 4
    Layout.rightMargin: 4
    radius: 8
    implicitHeight: Math.max(32, label.implicitHeight)
    Accessible.name: trailing !== "" ? title + ", " + trailing : title

    contentItem: RowLayout {
        id: label
        spacing: 8
        Text {
            objectName: "title"
            Layout.leftMargin: 8
            text: menuRow.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            font: Tokens.textStyle("body")
            color: menuRow.Environment.palette.ink
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
        Text {
            objectName: "trailing"
            visible: menuRow.trailing !== ""
            Layout.rightMargin: menuRow.chevron ? 0 : 8
            text: menuRow.trailing
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
            color: menuRow.Environment.palette.ink3
        }
        Symbol {
            objectName: "chevron"
            visible: menuRow.chevron
            Layout.rightMargin: 8
            name: "chevron.right"
            font: Tokens.textStyle("caption")
            color: menuRow.Environment.palette.ink3
        }
    }
}
