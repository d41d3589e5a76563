import QtQuick
import Pelk.Design

// A role's mark: its symbol (named by Labels.roleSymbolName, hidden from accessibility) and its
// title, 4 apart, in the callout style and ink3, on one line at its natural size.
Row {
    id: mark
    property string role
    readonly property string symbolName: Labels.roleSymbolName(role)
    spacing: 4

    Item {
        objectName: "symbol"
        width: glyph.implicitWidth
        height: glyph.implicitHeight
        Accessible.ignored: true
        // The symbol artwork is drawn by the icon set; its name is what is chosen here.
        Text { id: glyph; text: ""; font: Tokens.textStyle("callout") }
    }
    Text {
        objectName: "title"
        text: Labels.roleTitle(mark.role)
        textFormat: Text.PlainText
        font: Tokens.textStyle("callout")
        color: mark.Environment.palette.ink3
        wrapMode: Text.NoWrap
    }
}
