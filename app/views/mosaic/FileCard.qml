import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Presence
import Pelk.Mosaic

// A 64-high card, as wide as it is laid out, for a file that is neither a clip nor a still: its
// kind's symbol on a 32-point well, its name over its detail line (who has it open elsewhere, else
// its kind and its transfer's percent or size), and its mark with the person's photo, inset 12 at
// both ends on a faint rounded ground. A click selects, a double click or Return opens.
Pressable {
    id: card
    property var item

    readonly property string detail: item !== undefined ? MosaicTiles.cardDetail(item) : ""

    implicitHeight: 64
    height: 64
    radius: 10
    fills: true

    Accessible.role: Accessible.Button
    Accessible.name: item ? item.name : ""
    Accessible.description: detail
    Accessible.selected: selected
    // A screen reader's press opens the item, as a double click or Return does.
    Accessible.onPressAction: card.open()
    HelpTip { objectName: "tip"; text: card.item ? card.item.shownName : ""; shown: card.hovering }

    PictureEdge {
        objectName: "edge"
        anchors.fill: parent
        radius: 10
        selected: card.selected

        Rectangle {
            objectName: "ground"
            anchors.fill: parent
            radius: 10
            color: card.Environment.palette.quietFill
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 12

            Rectangle {
                objectName: "icon"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                radius: 8
                color: card.Environment.palette.quietFill
                Symbol {
                    objectName: "symbol"
                    anchors.centerIn: parent
                    name: card.item ? card.item.symbol : ""
                    font: Tokens.textStyle("body")
                    color: card.Environment.palette.ink2
                    Accessible.ignored: true
                }
            }
            Column {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 4
                Text {
                    objectName: "name"
                    width: parent.width
                    text: card.item ? card.item.shownName : ""
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    font.family: Tokens.textStyle("callout").family
                    font.pixelSize: Tokens.textStyle("callout").pixelSize
                    font.weight: Font.Medium
                    color: card.Environment.palette.ink
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                Text {
                    objectName: "detail"
                    width: parent.width
                    text: card.detail
                    textFormat: Text.PlainText
                    font: Tokens.monospacedDigits(Tokens.textStyle("caption"))
                    color: card.Environment.palette.ink3
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            ItemMark {
                objectName: "mark"
                Layout.alignment: Qt.AlignVCenter
                item: card.item
                photo: true
            }
        }
    }

    ItemVerbs {
        objectName: "verbs"
        item: card.item
        radius: 8
    }
}
