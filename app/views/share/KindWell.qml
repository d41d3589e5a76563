import QtQuick
import Pelk.Design

// A square well of `side` with corners of 8, on the faint fill, showing the kind's symbol
// ("folder", "film", "photo", ...) in the callout size and ink2.
Rectangle {
    id: well
    property string symbol: "doc"
    property real side: 40

    width: side
    height: side
    radius: 8
    color: Environment.palette.quietFill
    Symbol {
        objectName: "kindSymbol"
        anchors.centerIn: parent
        name: well.symbol
        font: Tokens.textStyle("callout")
        color: well.Environment.palette.ink2
        Accessible.ignored: true
    }
}
