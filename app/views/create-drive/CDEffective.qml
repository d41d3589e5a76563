import QtQuick
import Pelk.Design

// Who can open the drive for the choice made: the heading, then a row per kind of person, its
// symbol in ink3, who in ink and their access in ink2. `effective` is the journey's.
Column {
    id: effective
    property var effective: ({ heading: "", rows: [] })
    spacing: 4
    topPadding: 8

    Text {
        objectName: "heading"
        textFormat: Text.PlainText
        bottomPadding: 4
        text: effective.effective.heading
        font.family: Tokens.textStyle("callout").family
        font.pixelSize: Tokens.textStyle("callout").pixelSize
        font.weight: Font.DemiBold
        color: effective.Environment.palette.ink2
    }
    Repeater {
        model: effective.effective.rows
        Item {
            width: effective.width
            height: Math.max(20, who.implicitHeight)
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.who + ", " + modelData.access
            SymbolLabel {
                width: 20
                anchors.verticalCenter: parent.verticalCenter
                symbol: modelData.symbol
                text: ""
                color: effective.Environment.palette.ink3
                font: Tokens.textStyle("caption")
            }
            Text {
                id: who
                textFormat: Text.PlainText
                x: 28
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.who
                font: Tokens.textStyle("callout")
                color: effective.Environment.palette.ink
            }
            Text {
                textFormat: Text.PlainText
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.access
                font: Tokens.textStyle("callout")
                color: effective.Environment.palette.ink2
            }
        }
    }
}
