import QtQuick
import Pelk.Design

// One choice of who can open the drive: the radio mark (filled in ink when chosen, an empty circle
// in ink3 otherwise), the title (body, medium, ink) over its line (callout, ink2, wrapping), 12 in
// from every side, on a radius-12 row resting on the quiet fill.
RowButton {
    id: option
    property string title
    property string line
    radius: 12
    rest: Environment.palette.quietFill
    implicitHeight: body.implicitHeight + 24
    Accessible.name: title
    Accessible.selected: selected

    Row {
        id: body
        x: 12
        y: 12
        width: option.width - 24
        spacing: 12
        SymbolLabel {
            objectName: "mark"
            symbol: option.selected ? "largecircle.fill.circle" : "circle"
            text: ""
            color: option.selected ? option.Environment.palette.ink : option.Environment.palette.ink3
            font: Tokens.textStyle("body")
        }
        Column {
            width: body.width - 12 - 20
            spacing: 4
            Text {
                objectName: "title"
                textFormat: Text.PlainText
                width: parent.width
                text: option.title
                font.family: Tokens.textStyle("body").family
                font.pixelSize: Tokens.textStyle("body").pixelSize
                font.weight: Font.Medium
                color: option.Environment.palette.ink
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "line"
                textFormat: Text.PlainText
                width: parent.width
                text: option.line
                font: Tokens.textStyle("callout")
                color: option.Environment.palette.ink2
                wrapMode: Text.Wrap
            }
        }
    }
}
