import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Tray

// One recently deleted item of the trash tab: a TrayRow with the mark of whoever deleted it (the
// name in the drive's label, not the moment a device's label carries after it), the
// item's name (the whole path as its tooltip) over the folder, size and time since deletion, and a
// Restore key that brings it back where it was. While `busy` (its restore is running) a spinner
// stands before the key, and the key and the context menu's Restore are disabled.
TrayRow {
    id: trash
    // A trayTrash value.
    property var row: TrayValues.trashItem({})
    property bool busy: false
    // The time the detail is read against (now, or a picture's fixed time).
    property date now: new Date()
    signal restore()
    readonly property alias contextMenu: menu

    title: row.title
    help: row.path
    Accessible.name: row.title

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }
    EntryMenu {
        id: menu
        objectName: "contextMenu"
        entries: TrayValues.trashMenu(trash.busy, function() { trash.restore() })
    }

    leading: Component { Avatar { objectName: "avatar"; name: trash.row.who; size: 32 } }
    detail: Component { TrayDetailLine { text: trash.row.detail(trash.now); figures: true } }
    trailing: Component {
        Row {
            spacing: 8
            Spinner {
                objectName: "spinner"
                visible: trash.busy
                anchors.verticalCenter: parent.verticalCenter
            }
            // The help shows over a disabled key too: the pointer is tracked around it.
            Item {
                objectName: "restoreBox"
                width: key.implicitWidth
                height: key.implicitHeight
                anchors.verticalCenter: parent.verticalCenter
                HoverHandler { id: keyHover; onHoveredChanged: trash.controlTip = hovered }
                HelpTip { objectName: "restoreHelp"; text: key.help; shown: keyHover.hovered }
                KeyButton {
                    id: key
                    objectName: "restore"
                    readonly property string help: trash.row.restoreHelp(trash.busy)
                    text: "Restore"
                    enabled: !trash.busy
                    Accessible.description: help
                    onClicked: trash.restore()
                }
            }
        }
    }
}
