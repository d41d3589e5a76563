import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Tray

// What the badges on files mean: a section that opens and closes from its label, "What the badges
// mean" in the headline font beside a chevron that points down while open. Open, 8 below the
// label, one row per badge 8 apart: the badge's picture at 14 by 14, then 12 on its title (caption,
// bold) over its sentence (caption 2, secondary), 4 apart, both wrapping to the width and never
// cut. `open` is the page's: it starts closed and the label writes it.
ColumnLayout {
    id: legend
    property bool open: false
    readonly property alias label: label
    readonly property alias rows: rows

    spacing: 0

    RowButton {
        id: label
        objectName: "label"
        Layout.fillWidth: true
        fills: false
        Accessible.name: labelText.text
        Accessible.description: legend.open ? "Hides what the badges mean" : "Shows what the badges mean"
        onClicked: legend.open = !legend.open
        contentItem: RowLayout {
            spacing: 6
            Symbol {
                objectName: "chevron"
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
                Layout.alignment: Qt.AlignVCenter
                name: legend.open ? "chevron.down" : "chevron.right"
                color: legend.Environment.palette.ink3
            }
            Text {
                id: labelText
                objectName: "labelText"
                Layout.fillWidth: true
                text: "What the badges mean"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Tokens.textStyle("headline")
                color: legend.Environment.palette.ink
            }
        }
    }

    ColumnLayout {
        id: rows
        objectName: "rows"
        visible: legend.open
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8

        Repeater {
            model: BadgeLegendRows.rows
            RowLayout {
                required property var modelData
                objectName: "row-" + modelData.badge
                Layout.fillWidth: true
                spacing: 12
                BadgeImage {
                    objectName: "image"
                    badge: modelData.badge
                    Layout.preferredWidth: 14
                    Layout.preferredHeight: 14
                    Layout.alignment: Qt.AlignTop
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 4
                    Text {
                        objectName: "title"
                        Layout.fillWidth: true
                        text: modelData.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: Tokens.textStyle("caption").pixelSize
                        font.family: Tokens.textStyle("caption").family
                        font.weight: Font.Bold
                        color: legend.Environment.palette.ink
                    }
                    Text {
                        objectName: "explanation"
                        Layout.fillWidth: true
                        text: modelData.explanation
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Tokens.textStyle("caption2")
                        color: legend.Environment.palette.ink2
                    }
                }
            }
        }
    }
}
