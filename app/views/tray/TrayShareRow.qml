import QtQuick
import Pelk.Design
import Pelk.Share
import Pelk.Tray

// The tray's row of one share link: the well of the item's kind, the item over who has it open now
// or how it was used, and, for a live link, the copy glyph ("Copy link"), for any other a tag of
// its life. Its tooltip is who the link reaches. A live link's menu copies it; any other's is
// empty. `copy` asks the tray to copy this link's address.
TrayRow {
    id: row
    objectName: "trayShareRow"
    property var link: ({})
    property double now: 0
    readonly property var lines: ShareValues.linkRow(link, false, now)
    readonly property bool live: lines.live
    readonly property alias menu: rowMenu
    signal copy()

    title: link.item || ""
    help: lines.who
    leading: Component {
        KindWell { objectName: "kindWell"; symbol: row.lines.kindSymbol; side: 32 }
    }
    detail: Component {
        TrayDetailLine {
            objectName: "shareDetail"
            figures: true
            text: row.link.openNow ? row.link.openNow + " has it open now" : row.lines.activity
        }
    }
    trailing: Component {
        Item {
            implicitWidth: row.live ? copyKey.width : tag.implicitWidth
            implicitHeight: row.live ? copyKey.height : tag.implicitHeight
            GlyphButton {
                id: copyKey
                objectName: "copyLink"
                visible: row.live
                Accessible.name: "Copy link to " + (row.link.item || "")
                contentItem: Item { Symbol { anchors.centerIn: parent; name: "doc.on.doc"; color: copyKey.glyphColour; width: 14; height: 14 } }
                onClicked: row.copy()
                onHoveredChanged: row.controlTip = hovered
                HelpTip { text: "Copy link"; shown: copyKey.hovered }
            }
            LifeTag { id: tag; objectName: "lifeTag"; visible: !row.live; life: row.link.life || "live" }
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: row.live
        onTapped: rowMenu.popup()
    }
    ContextMenu {
        id: rowMenu
        objectName: "rowMenu"
        entries: row.live ? [{ id: "copy", title: "Copy link", symbol: "link", enabled: true, destructive: false,
                               isDivider: false, shortcut: "", run: function() { row.copy() } }] : []
    }
}
