import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Presence

// One item of a column: its glyph (or, roomy, the poster of a video or still on this device), its
// name truncated in the middle, its trailing mark and, for folders, a chevron; 28 tall compact, 40
// roomy. A click picks, a second click within the double-click interval opens; Return opens and
// Space picks while it has the focus. Through ItemVerbs the row has the item's context menu, can be
// dragged out as its file (`dragURL`, empty for none), and a folder row takes dropped files (`drop`,
// a function of the local files' URLs, or null), ringed while a drag hovers.
Pressable {
    id: row
    property var item
    property bool lit: false
    property bool compact: false
    property color tint: "grey"
    property url dragURL
    property var drop: null
    readonly property bool folder: item !== undefined && item.isFolder
    readonly property bool poster: !compact && item !== undefined && item.isOnDevice
                                   && (item.kind === "video" || item.kind === "still")
    readonly property real glyphFrame: compact ? 20 : 32
    readonly property bool targeted: verbs.targeted

    implicitHeight: compact ? 28 : 40
    radius: 8
    selected: lit
    fills: true

    Accessible.role: Accessible.Button
    Accessible.name: item ? item.name : ""
    Accessible.selected: lit
    HelpTip { objectName: "tip"; text: row.item ? row.item.shownName : ""; shown: row.hovering }

    RowLayout {
        objectName: "stack"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: row.compact ? 8 : 12

        Item {
            objectName: "glyph"
            Layout.preferredWidth: row.glyphFrame
            Layout.preferredHeight: row.glyphFrame
            Rectangle {
                objectName: "tile"
                anchors.fill: parent
                radius: 6
                visible: !row.compact && !row.poster
                color: row.Environment.palette.quietFill
            }
            Symbol {
                objectName: "symbol"
                visible: !row.poster
                name: row.item ? row.item.symbol : ""
                width: 15
                height: 15
                anchors.centerIn: parent
                color: row.Environment.palette.ink2
            }
            Loader {
                objectName: "poster"
                anchors.fill: parent
                active: row.poster
                sourceComponent: Poster { item: row.item; tint: row.tint; radius: 6 }
            }
        }
        Text {
            objectName: "name"
            Layout.fillWidth: true
            text: row.item ? row.item.shownName : ""
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            font: Tokens.textStyle("callout")
            color: row.Environment.palette.ink
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        ItemMark {
            objectName: "mark"
            item: row.item
            photo: true
        }
        Item {
            objectName: "chevron"
            visible: row.folder
            Layout.preferredWidth: 8
            Layout.preferredHeight: 10
            Symbol {
                anchors.centerIn: parent
                width: 8
                height: 10
                name: "chevron.right"
                color: row.Environment.palette.ink3
            }
        }
    }

    // The context menu, the drag out and the drop, with the browser's own drag and drop.
    ItemVerbs {
        id: verbs
        item: row.item
        radius: 8
        dragURL: row.dragURL
        drop: row.drop
    }
}
