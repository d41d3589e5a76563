import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow

// One device's card: its picture (the kind's symbol, 96 points in inkFaint, in a band 192 tall),
// its name (body, semibold) with a "This device" tag for this device, the line in the callout
// style (ink3, one line), the note when there is one, the accessory, and a row of Rename, Sign out
// and the remove button, each only when offered and all disabled while `busy`. 16 of padding on a
// rounded rectangle of 12 in inkWash, ringed inside in the border colour for this device. Its
// context menu (`menuEntries`) holds the same actions and stays enabled while busy.
Rectangle {
    id: tile
    property string name
    property string symbol: "display"
    property bool thisDevice: false
    property string lineText
    property string accessibleName
    property string note
    property bool hasRename: false
    property bool hasSignOut: false
    property bool hasRemove: false
    property string removeTitle: "Remove"
    property bool busy: false
    // Whether the accessory holds anything to show.
    property bool hasAccessory: false
    property var menuEntries: []
    default property alias accessory: accessoryColumn.data
    signal rename()
    signal signOut()
    signal remove()
    readonly property var palette_: Environment.palette
    readonly property alias buttons: buttonRow

    implicitWidth: 288
    implicitHeight: content.implicitHeight + 32
    radius: 12
    color: palette_.quietFill
    border.width: 1
    border.color: thisDevice ? palette_.edgeStrong : "transparent"
    Accessible.role: Accessible.Grouping
    Accessible.name: accessibleName

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: if (menu.entries.length > 0) menu.popup()
    }
    EntryMenu {
        id: menu
        objectName: "tileMenu"
        entries: tile.menuEntries
    }

    ColumnLayout {
        id: content
        x: 16
        y: 16
        width: tile.width - 32
        spacing: 16

        Item {
            objectName: "stage"
            Layout.fillWidth: true
            Layout.preferredHeight: 192
            Accessible.ignored: true
            Symbol {
                objectName: "stageSymbol"
                anchors.centerIn: parent
                width: 96
                height: 96
                name: tile.symbol
                color: tile.palette_.ink4
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            // The name and the tag are placed by hand: the name takes the width its text needs, up to what
            // the card leaves beside the tag, so a layout pass that ran on an earlier name or width never
            // leaves it shortened or empty.
            Item {
                id: nameRow
                objectName: "nameRow"
                readonly property real tagRoom: tile.thisDevice ? thisTag.implicitWidth + 8 : 0
                readonly property real nameWidth: Math.max(0, Math.min(Math.ceil(nameMetrics.advanceWidth),
                                                                       content.width - tagRoom))
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: nameWidth + tagRoom
                implicitHeight: Math.max(tileName.implicitHeight, tile.thisDevice ? thisTag.implicitHeight : 0)
                TextMetrics {
                    id: nameMetrics
                    font: tileName.font
                    text: tile.name
                }
                Text {
                    id: tileName
                    objectName: "tileName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: nameRow.nameWidth
                    text: tile.name
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font.family: Tokens.textStyle("body").family
                    font.pixelSize: Tokens.textStyle("body").pixelSize
                    font.weight: Font.DemiBold
                    color: tile.palette_.ink
                }
                Tag {
                    id: thisTag
                    objectName: "thisDeviceTag"
                    x: nameRow.nameWidth + 8
                    anchors.verticalCenter: parent.verticalCenter
                    visible: tile.thisDevice
                    text: "This device"
                }
            }
            Text {
                objectName: "tileLine"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: tile.lineText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Tokens.textStyle("callout")
                color: tile.palette_.ink3
            }
            Text {
                objectName: "tileNote"
                visible: tile.note.length > 0
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: tile.note
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Tokens.textStyle("callout")
                color: tile.palette_.ink3
            }
        }
        ColumnLayout {
            id: accessoryColumn
            objectName: "accessory"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            visible: tile.hasAccessory
        }
        RowLayout {
            id: buttonRow
            objectName: "tileButtons"
            Layout.fillWidth: false
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            visible: tile.hasRename || tile.hasSignOut || tile.hasRemove
            enabled: !tile.busy
            KeyButton {
                objectName: "renameButton"
                visible: tile.hasRename
                text: "Rename"
                onClicked: tile.rename()
            }
            KeyButton {
                objectName: "signOutButton"
                visible: tile.hasSignOut
                text: "Sign out"
                onClicked: tile.signOut()
            }
            KeyButton {
                objectName: "removeButton"
                visible: tile.hasRemove
                text: tile.removeTitle
                onClicked: tile.remove()
            }
        }
    }
}
