import QtQuick
import Pelk.Design

// The title-and-count line that heads a list section: the title in callout type at semibold weight
// and the secondary ink, then the count in plain decimal digits, callout type with monospaced
// digits and the tertiary ink, 8 apart and centred on each other.
Row {
    id: header
    property string title
    property int count: 0

    spacing: 8

    Text {
        objectName: "title"
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        textFormat: Text.PlainText
        font.family: Tokens.textStyle("callout").family
        font.pixelSize: Tokens.textStyle("callout").pixelSize
        font.weight: Font.DemiBold
        color: header.Environment.palette.ink2
    }
    Text {
        objectName: "count"
        anchors.verticalCenter: parent.verticalCenter
        text: String(header.count)
        textFormat: Text.PlainText
        font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
        color: header.Environment.palette.ink3
    }
}
