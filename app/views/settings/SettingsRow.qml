import QtQuick
import QtQuick.Layouts
import Pelk.Design

// One setting in a card: the title (body, ink, one line cut in the middle, the whole title as its
// tooltip) over the caption when there is one (callout, ink3, wrapping), at least 8 clear of the
// trailing control; 8 above and below, at least 48 high, and under it, with `divider`, a line 1
// high in edge across the whole row.
Item {
    id: row
    property string title
    property string caption
    property bool divider: false
    default property alias trailing: trail.data
    readonly property var palette_: Environment.palette
    readonly property real lineHeight: Math.max(48, line.implicitHeight + 16)

    Layout.fillWidth: true
    implicitWidth: line.implicitWidth
    implicitHeight: lineHeight + (divider ? 1 : 0)

    RowLayout {
        id: line
        x: 0
        y: 8
        width: row.width
        height: row.lineHeight - 16
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Text {
                id: titleText
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                font: Tokens.textStyle("body")
                color: row.palette_.ink
                maximumLineCount: 1
                elide: Text.ElideMiddle
                HoverHandler { id: titleHover }
                HelpTip { text: row.title; shown: titleHover.hovered }
            }
            Text {
                objectName: "rowCaption"
                visible: row.caption.length > 0
                Layout.fillWidth: true
                text: row.caption
                textFormat: Text.PlainText
                font: Tokens.textStyle("callout")
                color: row.palette_.ink3
                wrapMode: Text.Wrap
            }
        }
        // At least 8 between the words and the control, over the row's own 12.
        Item { Layout.minimumWidth: 8; Layout.preferredWidth: 8 }
        Item {
            id: trail
            objectName: "rowTrailing"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
    Rectangle {
        objectName: "rowDivider"
        visible: row.divider
        y: row.lineHeight
        width: row.width
        height: 1
        color: row.palette_.edge
    }
}
