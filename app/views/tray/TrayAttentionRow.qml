import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Tray

// A transfer that needs the person (a trayTransfer): its glyph in a 32 by 32 frame, its name (body,
// ink, one line, truncated in the middle) over the model's line for it (callout, ink2, wrapping)
// and, when it offers one, the action's button; 12 apart, aligned to the top, 8 of padding. Its
// tooltip is drive: path; its context menu holds the action when there is one. `act(row, action)`
// carries the action out.
Item {
    id: row
    property var transfer
    // The raw value of the action it offers, "" without. It is set only when it changes, so the menu
    // is made again only then, not each time the model publishes the row anew (a binding would
    // announce the same action every time).
    property string action: ""
    signal act(var row, string action)
    function readAction() {
        const offered = transfer ? transfer.action : ""
        if (offered !== action) action = offered
    }
    onTransferChanged: readAction()
    Component.onCompleted: readAction()
    readonly property alias titleText: title
    readonly property alias detailText: detail

    implicitWidth: 424
    implicitHeight: content.implicitHeight + 16

    HoverHandler { id: hover }
    HelpTip { text: row.transfer ? row.transfer.help : ""; shown: hover.hovered }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: if (menu.entries.length > 0) menu.popup()
    }
    EntryMenu {
        id: menu
        objectName: "contextMenu"
        entries: TrayValues.attentionMenu(row.action, function(action) { row.act(row.transfer, action) })
    }

    Row {
        id: content
        x: 8
        y: 8
        spacing: 12
        Item {
            objectName: "glyph"
            width: 32
            height: 32
            TransferGlyph { anchors.centerIn: parent; transfer: row.transfer }
        }
        Column {
            width: row.width - 16 - 32 - 12
            spacing: 4
            Text {
                id: title
                objectName: "title"
                width: parent.width
                text: row.transfer ? row.transfer.title : ""
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideMiddle
                font: Tokens.textStyle("body")
                color: row.Environment.palette.ink
            }
            Text {
                id: detail
                objectName: "detail"
                width: parent.width
                text: row.transfer ? row.transfer.detailLine : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Tokens.textStyle("callout")
                color: row.Environment.palette.ink2
            }
            KeyButton {
                objectName: "action"
                visible: row.transfer !== undefined && row.transfer.action !== ""
                text: row.transfer ? row.transfer.actionTitle : ""
                onClicked: row.act(row.transfer, row.transfer.action)
            }
        }
    }
}
