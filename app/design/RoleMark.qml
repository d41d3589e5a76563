import QtQuick
import Pelk.Design

// A role's mark: its symbol (key for owner, shield for admin, eye for guest, person for the rest,
// hidden from accessibility) and its title, 4 apart and centred on each other, in the callout style
// and ink3, on one line at its natural size (never truncated). The symbol is 0.8 of the text's
// pixel size, rounded to whole points.
Row {
    id: mark
    property string role
    readonly property string symbolName: Labels.roleSymbolName(role)
    readonly property font style: Tokens.textStyle("callout")
    spacing: 4

    Symbol {
        objectName: "symbol"
        name: mark.symbolName
        color: mark.Environment.palette.ink3
        width: Math.round(mark.style.pixelSize * 0.8)
        height: width
        anchors.verticalCenter: parent.verticalCenter
        Accessible.ignored: true
    }
    Text {
        objectName: "title"
        text: Labels.roleTitle(mark.role)
        textFormat: Text.PlainText
        font: mark.style
        color: mark.Environment.palette.ink3
        wrapMode: Text.NoWrap
        anchors.verticalCenter: parent.verticalCenter
    }
}
