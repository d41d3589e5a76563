import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Presence

// One item of a folder shown as a list, 48 tall: its picture (with `frames`, a clip's or still's
// poster at 64 × 36, otherwise its kind's glyph on a 32-point tile at the leading edge of the
// picture column), its name truncated in the middle, its kind, size and modification date, and
// its state (the item's mark and status line). The columns are ListHeader's: spacing 16, inset 8
// leading and 16 trailing, widths 64 or 32, the rest, 144, 80, 144 and 144. `compact` leaves out
// kind, size, date and the status line, draws the mark without its photo in a 20-point state column
// and keeps the picture column at 32. A row too narrow for every column gives way as ListColumns
// says (the state column down to its mark, then modified, size and kind), so the name keeps room.
//
// A click selects, a second click within the double-click interval opens, Return opens and Space
// selects (Pressable); a right click opens the item's context menu, the item drags out as its file
// and a folder row takes dropped files (ItemVerbs). The modified text is written against `builtAt`, the time the row was made,
// so a time shown as today's turns into a date only when the row is made again. The poster takes
// its pictures from the view environment's previews.
Pressable {
    id: row
    property var item
    property color tint: "grey"
    property bool compact: false
    property bool frames: false
    property date builtAt: new Date()

    readonly property bool known: item !== undefined && !item.residencyUnknown
    readonly property bool poster: frames && !compact && item !== undefined
                                   && (item.kind === "video" || item.kind === "still")
    readonly property string sizeText: item === undefined || item.isFolder ? "" : item.sizeText
    readonly property string modifiedText: item === undefined || item.modified === undefined ? ""
                                           : MainWindowValues.modifiedText(item.modified, builtAt)
    // Every text of the row but the name; monospaced digits wait for the design mend (the
    // toolkit cannot ask the face for them yet).
    readonly property font style: Tokens.monospacedDigits(Tokens.textStyle("callout"))
    readonly property bool statusShown: !compact && fit.stateFull

    ListColumns { id: fit; width: row.width; frames: row.frames && !row.compact }

    implicitHeight: 48
    radius: 8
    fills: true

    Accessible.role: Accessible.Button
    Accessible.name: item ? item.name : ""
    Accessible.description: [item ? item.kindName : "", sizeText, modifiedText, known ? item.stateText : ""]
                            .filter(function(t) { return t !== "" }).join(", ")
    Accessible.selected: selected
    // A screen reader's press opens the item, as a double click or Return does.
    Accessible.onPressAction: row.open()
    // The tooltip is made while the pointer is over the row: a list makes a row per item in view,
    // and a tooltip is a popup of its own.
    HoverTip { text: row.item ? row.item.shownName : ""; shown: row.hovering }

    RowLayout {
        objectName: "stack"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 16
        spacing: 16

        Item {
            objectName: "picture"
            Layout.preferredWidth: row.frames && !row.compact ? 64 : 32
            Layout.preferredHeight: 36
            Rectangle {
                objectName: "tile"
                visible: !row.poster
                width: 32
                height: 32
                anchors.verticalCenter: parent.verticalCenter
                radius: 8
                color: row.Environment.palette.quietFill
                Symbol {
                    objectName: "symbol"
                    name: row.item ? row.item.symbol : ""
                    width: 14
                    height: 14
                    anchors.centerIn: parent
                    color: row.Environment.palette.ink2
                }
            }
            Loader {
                objectName: "poster"
                width: 64
                height: 36
                active: row.poster
                sourceComponent: Poster {
                    item: row.item
                    tint: row.tint
                    radius: 6
                    letterbox: true
                    quiet: false
                }
            }
        }
        Text {
            objectName: "name"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            text: row.item ? row.item.shownName : ""
            // At the row's leading edge whatever the name's script: left to itself a Hebrew or Arabic
            // name would follow its own direction to the far edge, away from its picture.
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            font.family: Tokens.textStyle("body").family
            font.pixelSize: Tokens.textStyle("body").pixelSize
            font.weight: Font.Medium
            color: row.Environment.palette.ink
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        Text {
            objectName: "kind"
            visible: !row.compact && fit.kind
            Layout.preferredWidth: 144
            text: row.item ? row.item.kindName : ""
            textFormat: Text.PlainText
            font: row.style
            color: row.Environment.palette.ink2
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            objectName: "size"
            visible: !row.compact && fit.size
            Layout.preferredWidth: 80
            horizontalAlignment: Text.AlignRight
            text: row.sizeText
            textFormat: Text.PlainText
            font: row.style
            color: row.Environment.palette.ink2
            elide: Text.ElideLeft
            maximumLineCount: 1
        }
        Text {
            objectName: "modified"
            visible: !row.compact && fit.modified
            Layout.preferredWidth: 144
            text: row.modifiedText
            textFormat: Text.PlainText
            font: row.style
            color: row.Environment.palette.ink2
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item {
            objectName: "state"
            Layout.preferredWidth: row.compact ? 20 : fit.stateWidth
            Layout.preferredHeight: 16
            Row {
                visible: row.known
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                ItemMark {
                    objectName: "mark"
                    item: row.item
                    photo: row.statusShown
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "status"
                    visible: row.statusShown
                    width: Math.min(implicitWidth, 144 - 16 - 8)
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.known ? row.item.stateText : ""
                    textFormat: Text.PlainText
                    font: row.style
                    color: row.Environment.palette.ink2
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }

    // The item's context menu, dragging it out and, on a folder, dropping files into it.
    ItemVerbs {
        objectName: "verbs"
        item: row.item
        radius: 8
    }
}
