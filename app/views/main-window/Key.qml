import QtQuick
import QtQuick.Layouts
import Pelk.Design

// A text key with an optional symbol: the symbol and the title side by side (spacing 8, centred)
// in the callout face at medium weight, on the key-cap look (never wide); either may be left out,
// and a key of a symbol alone shows just the symbol. Its tooltip and accessible name are `help`,
// else the title, else nothing. Pressing it runs `clicked`.
KeyButton {
    id: key
    property string symbol: ""
    property string title: ""
    property string help: ""
    readonly property string helpText: help !== "" ? help : title

    text: title
    wide: false
    font: Tokens.textStyle("callout")
    Accessible.name: helpText
    HelpTip { objectName: "tip"; text: key.helpText; shown: key.hovered }

    contentItem: Row {
        spacing: 8
        Symbol {
            objectName: "symbol"
            visible: key.symbol !== ""
            name: key.symbol
            font: key.font
            anchors.verticalCenter: parent.verticalCenter
            color: label.color
        }
        Text {
            id: label
            objectName: "title"
            textFormat: Text.PlainText
            visible: key.title !== ""
            text: key.title
            font.family: key.font.family
            font.pixelSize: key.font.pixelSize
            font.weight: Font.Medium
            anchors.verticalCenter: parent.verticalCenter
            color: key.prominent ? key.palette_.accentInk : key.enabled ? key.palette_.ink : key.palette_.ink3
            maximumLineCount: 1
        }
    }
}
