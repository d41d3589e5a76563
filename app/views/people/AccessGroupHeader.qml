import QtQuick
import QtQuick.Layouts
import Pelk.Design

// The head of one group of the people list: its symbol, its title, the count in a chip and its
// line (`info`: symbol, count, line), 4 in from the leading side and 8 above the rows.
Item {
    id: head
    property string title
    property var info: ({})
    readonly property var palette_: Environment.palette
    implicitHeight: row.implicitHeight + 8
    Accessible.role: Accessible.Heading
    Accessible.name: title
    RowLayout {
        id: row
        x: 4
        width: head.width - 4
        spacing: 8
        Symbol { name: head.info.symbol || ""; font: Tokens.textStyle("caption"); color: head.palette_.ink3 }
        Text {
            textFormat: Text.PlainText
            text: head.title
            font.family: Tokens.textStyle("callout").family
            font.pixelSize: Tokens.textStyle("callout").pixelSize
            font.weight: Font.DemiBold
            color: head.palette_.ink2
        }
        CountChip { count: head.info.count || 0 }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: head.info.line || ""
            elide: Text.ElideRight
            font: Tokens.textStyle("callout")
            color: head.palette_.ink3
        }
    }
}
