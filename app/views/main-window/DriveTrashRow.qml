import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow

// One deleted item of a drive's trash page, at least 56 high on a quietFill plate of radius 12,
// 12 in at both sides: a 32-square glyph tile (folder or doc), the item's name (cut in the middle)
// over where it was, its size, when it went and who deleted it, then at least 16 further on the
// time it has left (in the warning colour once it has none) and the Restore key. While its restore
// runs a small spinner stands before the key, and the key and the context menu's Restore are off.
// The whole path is the row's tooltip; the row speaks as one element.
Item {
    id: trashed
    // A trashRow value.
    property var row
    // The moment the time texts are read against.
    property date now: new Date()
    signal restore()
    readonly property alias contextMenu: menu
    readonly property alias restoreKey: key
    readonly property bool leaving: row.leaving(now)
    readonly property var palette_: Environment.palette

    implicitHeight: Math.max(56, content.implicitHeight)
    Accessible.role: Accessible.ListItem
    Accessible.name: row.name + ", " + detail.text + ", " + timeLeft.text

    Rectangle {
        objectName: "plate"
        anchors.fill: parent
        radius: 12
        color: trashed.palette_.quietFill
    }
    HoverHandler { id: rowHover }
    HelpTip { objectName: "tip"; text: trashed.row.path; shown: rowHover.hovered && !key.hovered }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }
    EntryMenu {
        id: menu
        objectName: "contextMenu"
        entries: trashed.row.menu(function() { trashed.restore() })
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12

        Rectangle {
            objectName: "glyphTile"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 32
            implicitHeight: 32
            radius: 8
            color: trashed.palette_.quietFill
            Accessible.ignored: true
            Symbol {
                objectName: "glyph"
                anchors.centerIn: parent
                name: trashed.row.isFolder ? "folder" : "doc"
                font: Tokens.textStyle("body")
                color: trashed.palette_.ink2
            }
        }

        ColumnLayout {
            objectName: "texts"
            Layout.alignment: Qt.AlignVCenter
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            spacing: 4
            Text {
                objectName: "name"
                Layout.fillWidth: true
                text: trashed.row.shownName
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.family: Tokens.textStyle("callout").family
                font.pixelSize: Tokens.textStyle("callout").pixelSize
                font.weight: Font.Medium
                color: trashed.palette_.ink
                Accessible.ignored: true
            }
            Text {
                id: detail
                objectName: "detail"
                Layout.fillWidth: true
                text: trashed.row.detail(trashed.now)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Tokens.monospacedDigits(Tokens.textStyle("caption"))
                color: trashed.palette_.ink3
                Accessible.ignored: true
            }
        }

        Item {
            objectName: "spacer"
            Layout.minimumWidth: 16
            implicitWidth: 16
        }

        Text {
            id: timeLeft
            objectName: "timeLeft"
            Layout.alignment: Qt.AlignVCenter
            text: trashed.row.timeLeft(trashed.now)
            textFormat: Text.PlainText
            font: Tokens.monospacedDigits(Tokens.textStyle("caption"))
            color: trashed.leaving ? trashed.palette_.signalWarning : trashed.palette_.ink3
            Accessible.ignored: true
        }
        Spinner {
            objectName: "spinner"
            visible: trashed.row.restoring
            Layout.alignment: Qt.AlignVCenter
            side: 14
        }
        Key {
            id: key
            objectName: "restore"
            Layout.alignment: Qt.AlignVCenter
            symbol: "arrow.uturn.backward"
            title: "Restore"
            help: trashed.row.keyHelp
            enabled: !trashed.row.restoring
            onClicked: trashed.restore()
        }
    }
}
