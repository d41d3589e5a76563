import QtQuick
import Pelk.Design
import Pelk.FirstRun
import Pelk.Settings

// One line of the review: the title (callout, ink3), the colour's swatch when asked, the value
// (callout, ink, cut in the middle) and a "Change" key when `change` names a step; the note under
// it in the caption style; a hairline below unless it is the last row.
Item {
    id: row
    property string title
    property string value
    property string line
    property string change
    property string swatch
    property bool last: false
    signal changeAsked(string step)

    implicitHeight: column.implicitHeight + 8

    Column {
        id: column
        x: 8
        y: 4
        width: row.width - 16
        spacing: 4
        Item {
            width: column.width
            height: Math.max(28, changeKey.visible ? changeKey.implicitHeight : 0)
            Text {
                id: titleText
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: row.title
                font: Tokens.textStyle("callout")
                color: row.Environment.palette.ink3
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                DriveSwatch {
                    id: mark
                    visible: row.swatch !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    colour: row.swatch
                    size: 16
                }
                CutName {
                    id: valueText
                    objectName: "value"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, column.width - titleText.implicitWidth - 8 - (mark.visible ? 24 : 0)
                                    - (changeKey.visible ? changeKey.implicitWidth + 8 : 0))
                    text: row.value
                    font: Tokens.textStyle("callout")
                    color: row.Environment.palette.ink
                }
                FRQuiet {
                    id: changeKey
                    objectName: "change"
                    visible: row.change !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    title: "Change"
                    Accessible.name: "Change " + row.title.toLowerCase()
                    onRun: row.changeAsked(row.change)
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            visible: row.line !== ""
            width: column.width
            text: row.line
            wrapMode: Text.Wrap
            font: Tokens.textStyle("caption")
            color: row.Environment.palette.ink3
        }
    }
    Rectangle {
        visible: !row.last
        x: 8
        width: row.width - 16
        height: 1
        anchors.bottom: parent.bottom
        color: row.Environment.palette.edge
    }
}
