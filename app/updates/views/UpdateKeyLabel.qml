import QtQuick
import Pelk.Design

// A key's title with its symbol before it, for keys such as "Open in Files" (symbol "folder"): the
// symbol sized to the title's text and centred on its line, 6 apart, in the colour it is given.
Row {
    id: label
    property string title
    property string symbol
    property color color: Environment.palette.ink
    property font font: Tokens.textStyle("body")
    spacing: 6
    Accessible.name: title

    Symbol {
        objectName: "symbol"
        anchors.verticalCenter: parent.verticalCenter
        name: label.symbol
        color: label.color
        font: label.font
        Accessible.ignored: true
    }
    Text {
        objectName: "title"
        anchors.verticalCenter: parent.verticalCenter
        text: label.title
        textFormat: Text.PlainText
        color: label.color
        font: label.font
    }
}
