import QtQuick
import QtQuick.Layouts
import Pelk.Design

// The face of a drive menu row, 32 high, 8 in from each side, in the callout face: the symbol in a
// 24-wide frame in ink2, the title in ink, and past a space of at least 8 the count, if any, with
// monospaced digits in ink3.
Item {
    id: face
    property string symbol: ""
    property string title: ""
    property string count: ""
    readonly property var palette_: Environment.palette
    readonly property font callout: Tokens.textStyle("callout")

    implicitHeight: 32
    implicitWidth: row.implicitWidth + 16

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 8
        Item {
            Layout.preferredWidth: 24
            Layout.fillHeight: true
            Symbol {
                objectName: "symbol"
                anchors.centerIn: parent
                name: face.symbol
                font: face.callout
                color: face.palette_.ink2
            }
        }
        Text {
            objectName: "title"
            text: face.title
            textFormat: Text.PlainText
            font: face.callout
            color: face.palette_.ink
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Text {
            objectName: "count"
            visible: face.count !== ""
            text: face.count
            textFormat: Text.PlainText
            font: Tokens.monospacedDigits(face.callout)
            color: face.palette_.ink3
            Layout.leftMargin: 8 - row.spacing
        }
    }
}
