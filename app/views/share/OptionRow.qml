import QtQuick
import QtQuick.Layouts
import Pelk.Design

// A titled option: the title (body, ink) over an optional line (callout, in `lineTint`, wrapping),
// at least 12 of space, then the trailing control given as the row's child; at least 32 high,
// centred vertically, 12 apart.
Item {
    id: option
    property string title: ""
    property string line: ""
    property color lineTint: Environment.palette.ink3
    default property alias trailing: trailingSlot.data

    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(32, row.implicitHeight)

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            // The spacer of at least 12 before the control.
            Layout.rightMargin: 12
            spacing: 2
            Text {
                objectName: "optionTitle"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: option.title
                font: Tokens.textStyle("body")
                color: option.Environment.palette.ink
            }
            Text {
                objectName: "optionLine"
                textFormat: Text.PlainText
                visible: option.line !== ""
                Layout.fillWidth: true
                text: option.line
                wrapMode: Text.Wrap
                font: Tokens.textStyle("callout")
                color: option.lineTint
            }
        }
        Item {
            id: trailingSlot
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
