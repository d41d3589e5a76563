import QtQuick
import QtQuick.Layouts
import Pelk.Design

// The row of every tray list: a 32 by 32 leading picture, a one-line title (body, ink, truncated in
// the middle) over a one-line detail, and the trailing controls at their full size, 12 apart, with
// at least 8 more between the title and the controls; 8 of padding at the sides and at least 48
// high. Under the pointer it draws the hover fill on a rounded rectangle of 10, unless it is the
// label of a row button (Environment.rowChrome), which lights itself. Its tooltip is `help`, or the
// title without one. `leading`, `detail` and `trailing` are components; the trailing one reads the
// row's `hovered` to show controls only under the pointer.
Item {
    id: row
    property string title
    property string help: ""
    property Component leading
    property Component detail
    property Component trailing
    // A trailing control is showing its own tooltip, so the row's stays away.
    property bool controlTip: false
    // Under the pointer, or shown so for a picture (Environment.interactionShown).
    readonly property bool hovered: hover.hovered || Environment.interactionShown === Environment.Hover
    readonly property bool inButton: Environment.rowChrome
    readonly property alias titleText: titleLabel
    readonly property alias leadingSlot: leadingBox
    readonly property alias trailingSlot: trailingBox
    readonly property string tooltip: help !== "" ? help : title

    implicitWidth: 424
    implicitHeight: Math.max(48, layout.implicitHeight)

    Rectangle {
        objectName: "hoverFill"
        anchors.fill: parent
        radius: 10
        color: row.hovered && !row.inButton ? row.Environment.palette.stateHover : "transparent"
    }
    HoverHandler { id: hover }
    HelpTip { objectName: "rowHelp"; text: row.tooltip; shown: hover.hovered && !row.controlTip }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 12
        Item {
            id: leadingBox
            objectName: "leading"
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            Layout.alignment: Qt.AlignVCenter
            Loader { anchors.centerIn: parent; sourceComponent: row.leading }
        }
        Column {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignVCenter
            Text {
                id: titleLabel
                objectName: "title"
                width: parent.width
                text: row.title
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font: Tokens.textStyle("body")
                color: row.Environment.palette.ink
            }
            Item {
                objectName: "detail"
                width: parent.width
                height: detailLoader.item ? detailLoader.item.implicitHeight : 0
                clip: true
                Loader { id: detailLoader; width: parent.width; sourceComponent: row.detail }
            }
        }
        Item {
            objectName: "spacer"
            Layout.minimumWidth: 8
            Layout.preferredWidth: 8
        }
        Item {
            id: trailingBox
            objectName: "trailing"
            Layout.preferredWidth: trailingLoader.item ? trailingLoader.item.implicitWidth : 0
            Layout.minimumWidth: Layout.preferredWidth
            Layout.preferredHeight: trailingLoader.item ? trailingLoader.item.implicitHeight : 0
            Layout.alignment: Qt.AlignVCenter
            Loader { id: trailingLoader; anchors.verticalCenter: parent.verticalCenter; sourceComponent: row.trailing }
        }
    }
}
