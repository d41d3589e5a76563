import QtQuick
import QtQuick.Layouts
import Pelk.Design

// A person's level: its symbol and title on a well, or, when `levels` are offered, on a satin key
// that opens a menu of them ("Can edit  ·  Open, save, …"), the shown level's row disabled.
// `pick` gets the raw level chosen.
Item {
    id: chip
    property string title
    property string symbol
    property var levels: []
    property var pick: null
    readonly property bool menu: levels.length > 0 && typeof pick === "function"
    readonly property var palette_: Environment.palette
    implicitWidth: row.implicitWidth + 16
    implicitHeight: Math.max(28, row.implicitHeight)
    Accessible.role: menu ? Accessible.ButtonMenu : Accessible.StaticText
    Accessible.name: menu ? "Access: " + title + ". Change it" : title
    Accessible.onPressAction: if (menu) levelMenu.popup()

    Well { anchors.fill: parent; radius: 8; visible: !chip.menu }
    SatinKey { anchors.fill: parent; radius: 8; visible: chip.menu }
    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Symbol { name: chip.symbol; color: chip.palette_.ink3; font: Tokens.textStyle("caption"); Accessible.ignored: true }
        Text {
            textFormat: Text.PlainText
            text: chip.title
            font.family: Tokens.textStyle("callout").family
            font.pixelSize: Tokens.textStyle("callout").pixelSize
            font.weight: Font.Medium
            color: chip.palette_.ink
            Accessible.ignored: true
        }
    }
    TapHandler {
        enabled: chip.menu
        onTapped: levelMenu.popup()
    }
    ContextMenu {
        id: levelMenu
        entries: chip.levels.map(l => ({ id: l.raw, title: l.title, symbol: "", enabled: !l.disabled, destructive: false,
                                         isDivider: false, shortcut: "", run: function() { chip.pick(l.raw) } }))
    }
}
