import QtQuick
import Pelk.Design

// A sentence with its symbol before it, both in one colour unless the symbol is given its own
// (`symbolColor`): the symbol sized to the text and
// centred on its first line, `spacing` apart; the text wraps onto as many lines as it needs and is
// never cut short. A selectable one lets the person select and copy the text. Its baseline is the
// text's first, so rows can align on it.
Item {
    id: label
    property string text
    property string symbol
    property color color: Environment.palette.ink
    property color symbolColor: color
    property font font: Tokens.textStyle("body")
    property bool selectable: false
    property real spacing: 6

    implicitWidth: mark.width + spacing + body.implicitWidth
    implicitHeight: Math.max(mark.height, body.implicitHeight)
    baselineOffset: body.y + body.baselineOffset

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    FontMetrics {
        id: metrics
        font: label.font
    }
    Symbol {
        id: mark
        objectName: "symbol"
        name: label.symbol
        color: label.symbolColor
        font: label.font
        width: implicitWidth
        height: implicitHeight
        y: Math.max(0, Math.round((metrics.height - height) / 2))
        Accessible.ignored: true
    }
    TextEdit {
        id: body
        objectName: "text"
        x: mark.width + label.spacing
        y: Math.max(0, Math.round((mark.height - metrics.height) / 2))
        width: Math.max(0, label.width - x)
        text: label.text
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        font: label.font
        color: label.color
        readOnly: true
        selectByMouse: label.selectable
        activeFocusOnPress: label.selectable
        selectionColor: label.Environment.palette.accent
        selectedTextColor: label.Environment.palette.accentInk
        Accessible.ignored: true
    }
}
