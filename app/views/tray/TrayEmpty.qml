import QtQuick
import Pelk.Design

// The empty state of a tab or list: its symbol (title-2 size, ink3), its title (body, ink) and its
// message (callout, ink3, centred, wrapping over as many lines as it needs), 8 apart and centred,
// across the width given with 24 of padding on every side; it settles in once per appearance.
SettleIn {
    id: empty
    property string symbol
    property string title
    property string message

    index: 0
    perRow: false
    lead: 0
    implicitWidth: 440
    implicitHeight: column.implicitHeight + 48

    Column {
        id: column
        x: 24
        y: 24
        width: empty.width - 48
        spacing: 8
        Symbol {
            objectName: "symbol"
            name: empty.symbol
            width: 20
            height: 20
            anchors.horizontalCenter: parent.horizontalCenter
            color: empty.Environment.palette.ink3
        }
        Text {
            objectName: "title"
            width: parent.width
            text: empty.title
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            horizontalAlignment: Text.AlignHCenter
            font: Tokens.textStyle("body")
            color: empty.Environment.palette.ink
        }
        Text {
            objectName: "message"
            width: parent.width
            text: empty.message
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Tokens.textStyle("callout")
            color: empty.Environment.palette.ink3
        }
    }
}
