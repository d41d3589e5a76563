import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings
import Pelk.DriveSettings

// One disk to choose, as a row button of radius 12 that runs `pick`: the disk's icon (32, at 60 %
// while `missing`), its name over its room line ("Not connected" in the warning colour while
// missing) and, at the trailing edge, a filled check when `selected` or an empty circle; outlined
// 1 inside its edge in the strong hairline when selected, the hairline otherwise. It never
// disables itself: whether a missing disk can be picked is its host's choice.
RowButton {
    id: tile
    property var disk: null
    property bool missing: false
    property var pick: null

    radius: 12
    rest: "transparent"
    lit: false
    hovers: true
    fills: true
    padding: 12
    Accessible.role: Accessible.Button
    Accessible.name: disk ? disk.name : ""
    Accessible.selectable: selected
    Accessible.selected: selected
    onClicked: if (typeof pick === "function") pick()

    contentItem: RowLayout {
        spacing: 12
        DiskIcon {
            objectName: "tileIcon"
            Layout.alignment: Qt.AlignVCenter
            disk: tile.disk
            side: 32
            opacity: tile.missing ? 0.6 : 1
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignVCenter
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            spacing: 2
            CutName {
                objectName: "tileName"
                Layout.fillWidth: true
                text: tile.disk ? tile.disk.name : ""
                // A label a person wrote in a right-to-left script still starts where the room line
                // under it starts: the page runs left to right, whatever the name's own direction.
                horizontalAlignment: Text.AlignLeft
                font.family: Tokens.textStyle("body").family
                font.pixelSize: Tokens.textStyle("body").pixelSize
                font.weight: Font.Medium
                Accessible.ignored: true
            }
            Text {
                objectName: "tileLine"
                Layout.fillWidth: true
                text: tile.missing ? "Not connected" : tile.disk ? tile.disk.freeLine : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
                color: tile.missing ? Environment.palette.signalWarning : Environment.palette.ink3
            }
        }
        Symbol {
            objectName: tile.selected ? "tileChecked" : "tileUnchecked"
            Layout.leftMargin: 8
            Layout.alignment: Qt.AlignVCenter
            name: tile.selected ? "checkmark.circle.fill" : "circle"
            font: Tokens.textStyle("body")
            color: tile.selected ? Environment.palette.ink : Environment.palette.ink4
            Accessible.ignored: true
        }
    }
    Rectangle {
        objectName: "tileOutline"
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: tile.selected ? tile.Environment.palette.edgeStrong : tile.Environment.palette.edge
    }
}
