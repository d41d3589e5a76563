import QtQuick
import Pelk.Design

// A titled group of device tiles: the title (callout, semibold, ink2) with the count beside it
// (callout digits, ink3) when it is above 0, 4 in from the leading edge, over a grid whose columns
// are at least 288 wide with 16 between columns and rows. Tiles take `tileWidth`.
Column {
    id: shelf
    property string title
    property int count: -1
    default property alias tiles: grid.data
    readonly property int columns: Math.max(1, Math.floor((width + 16) / (288 + 16)))
    readonly property real tileWidth: Math.floor((width - 16 * (columns - 1)) / columns)
    readonly property var palette_: Environment.palette

    spacing: 12

    Row {
        objectName: "shelfHead"
        leftPadding: 4
        spacing: 8
        Text {
            id: titleText
            objectName: "shelfTitle"
            text: shelf.title
            textFormat: Text.PlainText
            font.family: Tokens.textStyle("callout").family
            font.pixelSize: Tokens.textStyle("callout").pixelSize
            font.weight: Font.DemiBold
            color: shelf.palette_.ink2
        }
        Text {
            objectName: "shelfCount"
            textFormat: Text.PlainText
            visible: shelf.count > 0
            anchors.baseline: titleText.baseline
            text: String(shelf.count)
            font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
            color: shelf.palette_.ink3
        }
    }
    Grid {
        id: grid
        objectName: "shelfGrid"
        columns: shelf.columns
        columnSpacing: 16
        rowSpacing: 16
    }
}
