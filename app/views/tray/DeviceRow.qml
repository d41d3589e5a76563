import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Pelk.Design
import Pelk.Tray

// One of the person's own devices: its tile as the feed gives it, with, for this device, the name
// editor under the texts while `newName` is set (null: closed), and a "Remove from …" button per
// organisation when the device is in two or more. Save (or Return in the field) renames through
// the feed, which takes only a valid name; Return is not held back while the model works, Save is.
DeviceTile {
    id: row
    required property var tile
    required property DevicesPanelFeed feed
    // The name being typed; null while the editor is closed.
    property var newName: null
    readonly property bool naming: field.activeFocus
    readonly property bool editing: newName !== null
    readonly property alias field: field
    readonly property alias saveButton: saveButton

    name: tile.name
    symbol: tile.symbol
    thisDevice: tile.thisDevice
    lineText: tile.lineText
    accessibleName: tile.accessibleName
    note: tile.note
    hasRename: tile.canRename && !editing
    hasSignOut: tile.canSignOut
    hasRemove: tile.canRemove
    removeTitle: tile.removeTitle
    busy: tile.busy
    hasAccessory: editing || tile.orgButtons.length > 0
    menuEntries: feed.tileMenu(tile, !editing, function(action) { row.act(action) })

    onRename: startNaming()
    onSignOut: feed.signOut(tile.id)
    onRemove: feed.remove(tile.id)

    function act(action) {
        if (action === "rename") startNaming()
        else if (action === "signOut") feed.signOut(tile.id)
        else if (action === "remove") feed.remove(tile.id)
    }
    function startNaming() {
        newName = tile.name
        field.forceActiveFocus()
    }
    function save() {
        if (feed.save(tile.id, field.text)) newName = null
    }

    ColumnLayout {
        objectName: "nameEditor"
        visible: row.editing
        Layout.fillWidth: true
        spacing: 8
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            spacing: 8
            RoundedField {
                id: field
                objectName: "nameField"
                Layout.fillWidth: true
                Layout.minimumHeight: 28
                placeholderText: "Name this device"
                text: row.newName !== null ? row.newName : ""
                onTextEdited: row.newName = text
                onAccepted: row.save()
                Accessible.name: "Device name"
                background: Rectangle {
                    radius: 8
                    color: row.palette_.quietFill
                    border.width: 1
                    border.color: row.palette_.edgeStrong
                }
                FieldFocus { radius: 8; on: field.activeFocus }
            }
            KeyButton {
                id: saveButton
                objectName: "saveButton"
                prominent: true
                text: "Save"
                enabled: row.feed.validName(row.newName !== null ? row.newName : "") && !row.feed.working
                onClicked: row.save()
            }
            KeyButton {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: row.newName = null
            }
        }
        Text {
            objectName: "nameHint"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Anyone you share a drive with sees this name beside everything this device uploads."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Tokens.textStyle("callout")
            color: row.palette_.ink3
        }
    }
    Repeater {
        model: row.tile.orgButtons
        delegate: KeyButton {
            required property var modelData
            objectName: "removeFrom:" + modelData.orgID
            Layout.alignment: Qt.AlignHCenter
            text: modelData.title
            onClicked: row.feed.removeFromOrg(row.tile.id, modelData.orgID)
        }
    }
}
