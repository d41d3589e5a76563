import QtQuick
import Pelk.Design

// A card's heading, centred and wrapping to the width it is given: the wordmark at the display
// size, the title in the title style set semibold, the lead in the body style and secondary ink,
// 8 apart, each only when it is given (`mark` -1 means no wordmark; an empty text is none).
Column {
    id: heading
    property int mark: -1
    property string title
    property string lead
    spacing: 8

    Wordmark {
        objectName: "mark"
        visible: heading.mark >= 0
        anchors.horizontalCenter: parent.horizontalCenter
        name: heading.mark >= 0 ? heading.mark : Wordmark.Drive
        size: Wordmark.Display
        Accessible.role: Accessible.Heading
    }
    Text {
        objectName: "title"
        visible: heading.title !== ""
        width: parent.width
        text: heading.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.family: Tokens.textStyle("title").family
        font.pixelSize: Tokens.textStyle("title").pixelSize
        font.weight: Font.DemiBold
        color: heading.Environment.palette.ink
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        objectName: "lead"
        visible: heading.lead !== ""
        width: parent.width
        text: heading.lead
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font: Tokens.textStyle("body")
        color: heading.Environment.palette.ink2
        Accessible.name: text
    }
}
