import QtQuick
import QtQuick.Layouts
import Pelk.Design

// One earlier version: its mark (a filled tick when selected), the time it was written over its
// detail line, a spinner while it is being restored or copied, and how long it is kept. A click
// toggles the selection; its menu restores (after the sheet's confirmation) or saves a copy.
RowButton {
    id: row
    required property string versionId
    required property string time
    required property string detail
    required property string keptUntil
    required property string spoken
    property bool isSelected: false
    property bool isBusy: false
    property bool actsAllowed: true
    property var toggle: function() {}
    property var askRestore: function() {}
    property var saveCopy: function() {}
    readonly property var palette_: Environment.palette

    radius: 8
    selected: isSelected
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6
    implicitHeight: Math.max(48, content.implicitHeight + 12)
    Accessible.name: spoken
    Accessible.selected: isSelected
    HelpTip { text: row.spoken; shown: row.hovered }
    PointerCursor { anchors.fill: parent }
    onClicked: toggle()

    contentItem: RowLayout {
        id: content
        spacing: 12
        Symbol {
            objectName: "mark"
            name: row.isSelected ? "checkmark.circle.fill" : "circle"
            color: row.isSelected ? row.palette_.inkMax : row.palette_.ink4
            font: Tokens.textStyle("body")
            Accessible.ignored: true
        }
        ColumnLayout {
            spacing: 2
            Text {
                objectName: "time"
                textFormat: Text.PlainText
                text: row.time
                font: {
                    const f = Tokens.monospacedDigits(Tokens.textStyle("callout"))
                    f.weight = Font.Medium
                    return f
                }
                color: row.palette_.ink
            }
            Text {
                objectName: "detail"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.detail
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Tokens.textStyle("caption")
                color: row.palette_.ink3
            }
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
        Spinner {
            objectName: "progress"
            visible: row.isBusy
            side: 14
        }
        Text {
            objectName: "keptUntil"
            textFormat: Text.PlainText
            text: row.keptUntil
            font: Tokens.monospacedDigits(Tokens.textStyle("caption"))
            color: row.palette_.ink3
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: function(mouse) { menu.popup(mouse.x, mouse.y) }
    }
    ContextMenu {
        id: menu
        objectName: "menu"
        entries: [
            { id: "restore", title: "Restore\u2026", symbol: "arrow.uturn.backward", enabled: row.actsAllowed,
              destructive: false, isDivider: false, shortcut: "", run: function() { row.askRestore() } },
            { id: "copy", title: "Save as a copy", symbol: "plus.square.on.square", enabled: row.actsAllowed,
              destructive: false, isDivider: false, shortcut: "", run: function() { row.saveCopy() } }
        ]
    }
}
