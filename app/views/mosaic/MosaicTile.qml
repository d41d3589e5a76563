import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Presence
import Pelk.Mosaic

// The tile of a clip, still or other file in a mosaic, at the size its mosaic gives it: the item's
// quiet poster, a scrim darkening the lower part of a local picture (a clip or still whose bytes
// are here), and a caption along the bottom (inset 12 leading, 8 trailing and bottom): the name
// (a picture's without its last extension, the first to yield width), the transfer's percent or a
// clip's running time, and the item's mark. A local picture shows its name only while hovered,
// selected or named by the view environment's mosaicHover, and then lifts its scrim from 0.68 to
// 0.45 of its height; the change eases over the snap motion, at once under reduce motion. Its
// caption is drawn dark over the scrim; other tiles follow the environment. `shape` is the item's
// probed shape, of which only the duration is read (undefined: none known). A hover the design
// environment shows (interactionShown) counts as the pointer's.
//
// A click selects, a double click or Return opens, Space selects (Pressable); a right click opens
// the item's menu, the item drags out as its file (ItemVerbs). One accessible element.
Pressable {
    id: tile
    property var item
    property var shape: undefined
    property color tint: "grey"

    readonly property var duration: shape !== undefined && shape !== null && shape.duration !== undefined
                                    && shape.duration !== null ? shape.duration : undefined
    readonly property bool localPicture: item !== undefined && MosaicTiles.isLocalPicture(item)
    readonly property bool chrome: item !== undefined
                                   && MosaicTiles.showsChrome(item, hoverLook, selected, ViewEnvironment.mosaicHover)
    readonly property bool reduceMotion: Environment.reduceMotion
    // Where the scrim's clear part ends, and the name's opacity: their targets, and as drawn.
    readonly property real scrimTarget: chrome ? 0.45 : 0.68
    property real scrimStart: scrimTarget
    property real nameOpacity: chrome ? 1 : 0
    readonly property string badgeText: item !== undefined ? MosaicTiles.badgeText(item, duration) : ""

    radius: 4
    fills: false

    Behavior on scrimStart {
        enabled: !tile.reduceMotion
        NumberAnimation { objectName: "scrimMotion"; duration: Tokens.duration("micro"); easing: Tokens.easing("micro") }
    }
    Behavior on nameOpacity {
        enabled: !tile.reduceMotion
        NumberAnimation { objectName: "nameMotion"; duration: Tokens.duration("micro"); easing: Tokens.easing("micro") }
    }

    Accessible.role: Accessible.Button
    Accessible.name: item !== undefined ? MosaicTiles.spokenLabel(item, duration) : ""
    Accessible.selected: selected
    // A screen reader's press opens the item, as a double click or Return does.
    Accessible.onPressAction: tile.open()
    // The tooltip is made while the pointer is over the tile: a scroll through a big folder makes
    // and drops every tile it passes, and a tooltip is a popup of its own.
    HoverTip { objectName: "tipMaker"; text: tile.item ? tile.item.name : ""; shown: tile.hovering }

    PictureEdge {
        objectName: "edge"
        anchors.fill: parent
        radius: 4
        selected: tile.selected

        Poster {
            objectName: "poster"
            anchors.fill: parent
            item: tile.item
            tint: tile.tint
            radius: 0
            letterbox: false
            quiet: true
        }
        Rectangle {
            objectName: "scrim"
            anchors.fill: parent
            visible: tile.localPicture
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: tile.scrimStart; color: "transparent" }
                GradientStop { position: 1; color: tile.Environment.palette.mediaScrim }
            }
        }
        Item {
            objectName: "caption"
            anchors.fill: parent
            Environment.appearance: tile.localPicture ? Environment.Dark : Environment.Inherit
            Accessible.ignored: true

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 12
                anchors.rightMargin: 8
                anchors.bottomMargin: 8
                spacing: 8

                Text {
                    objectName: "name"
                    // At its own width until the row runs short; then it yields first, down to nothing
                    // (a layout shrinks only the items that fill, so it fills up to its own width).
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    // Whole points, so a name that fits is never cut by a fraction.
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    Layout.preferredWidth: Math.ceil(implicitWidth)
                    Layout.alignment: Qt.AlignVCenter
                    text: tile.item !== undefined ? MosaicTiles.name(tile.item) : ""
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    font.family: Tokens.textStyle("callout").family
                    font.pixelSize: Tokens.textStyle("callout").pixelSize
                    font.weight: Font.Medium
                    color: parent.Environment.palette.ink
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    opacity: tile.nameOpacity
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 0 }
                Text {
                    objectName: "badgeText"
                    visible: tile.badgeText !== ""
                    Layout.alignment: Qt.AlignVCenter
                    // Running time is the clip's own fact, read at full ink; a transfer's percent is secondary.
                    readonly property bool time: tile.item !== undefined && tile.item.progress === undefined
                    text: tile.badgeText
                    textFormat: Text.PlainText
                    font: {
                        const f = Tokens.monospacedDigits(Tokens.textStyle("caption"))
                        if (time) f.weight = Font.Medium
                        return f
                    }
                    color: time ? parent.Environment.palette.ink : parent.Environment.palette.ink2
                }
                ItemMark {
                    objectName: "mark"
                    Layout.alignment: Qt.AlignVCenter
                    item: tile.item
                    photo: false
                }
            }
        }
    }

    ItemVerbs {
        objectName: "verbs"
        item: tile.item
        radius: 8
    }
}
