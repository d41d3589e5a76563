import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Mosaic

// The square tile of a subfolder, at the size its mosaic gives it: a cover of the folder's own
// pictures (the first four in a 2 × 2 grid, 2 apart, when it has four or more; else the first
// alone) under a scrim from half its height, or without pictures the unlit field with the symbol
// of its dominant kind ("folder" without a summary); a caption inset 12 with the folder's name, its
// summary line ("Folder" without a summary) and its residency mark when the summary has a badge,
// drawn dark over the scrim. `summary` is a folderSummary or undefined. A folder square is never
// drawn selected: a click, Space and Return all open it.
Pressable {
    id: square
    property var item
    property var summary: undefined
    property color tint: "grey"

    readonly property bool summarized: summary !== undefined && summary !== null
    readonly property string cover: MosaicTiles.coverForm(summary)
    readonly property bool scrimmed: cover !== "symbol"

    radius: 10
    fills: false
    selected: false
    onSelect: open()

    Accessible.role: Accessible.Button
    Accessible.name: MosaicTiles.folderLabel(item ? item.name : "", summary)
    // A screen reader's press opens the folder, as a click does.
    Accessible.onPressAction: square.open()
    HelpTip { objectName: "tip"; text: square.item ? square.item.shownName : ""; shown: square.hovering }

    PictureEdge {
        objectName: "edge"
        anchors.fill: parent
        radius: 10
        selected: false

        UnlitField {
            objectName: "unlit"
            anchors.fill: parent
            visible: square.cover === "symbol"
            symbol: MosaicTiles.coverSymbol(square.summary)
        }
        Loader {
            objectName: "onePoster"
            anchors.fill: parent
            active: square.cover === "one"
            sourceComponent: Poster {
                item: square.summary.cover[0]
                tint: square.tint
                radius: 0
                letterbox: false
                quiet: false
            }
        }
        Loader {
            objectName: "fourPosters"
            anchors.fill: parent
            active: square.cover === "four"
            sourceComponent: Grid {
                columns: 2
                spacing: 2
                Repeater {
                    model: square.summary.cover.slice(0, 4)
                    Poster {
                        required property var modelData
                        width: (square.width - 2) / 2
                        height: (square.height - 2) / 2
                        item: modelData
                        tint: square.tint
                        radius: 0
                        letterbox: false
                        quiet: false
                    }
                }
            }
        }
        Rectangle {
            objectName: "scrim"
            anchors.fill: parent
            visible: square.scrimmed
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.5; color: "transparent" }
                GradientStop { position: 1; color: square.Environment.palette.mediaScrim }
            }
        }
        Item {
            objectName: "caption"
            anchors.fill: parent
            Environment.appearance: square.scrimmed ? Environment.Dark : Environment.Inherit
            Accessible.ignored: true

            // Inset 12 on every side: the name over the line, and the mark 8 after them, both on the
            // bottom edge.
            Item {
                anchors.fill: parent
                anchors.margins: 12

                Column {
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    width: parent.width - (residency.active ? residency.width + 8 : 0)
                    spacing: 4
                    Text {
                        objectName: "name"
                        width: parent.width
                        text: square.item ? square.item.shownName : ""
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        font.family: Tokens.textStyle("body").family
                        font.pixelSize: Tokens.textStyle("body").pixelSize
                        font.weight: Font.DemiBold
                        color: parent.Environment.palette.ink
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                    Text {
                        objectName: "line"
                        width: parent.width
                        text: MosaicTiles.folderLine(square.summary)
                        textFormat: Text.PlainText
                        font: Tokens.monospacedDigits(Tokens.textStyle("caption"))
                        color: parent.Environment.palette.ink2
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                Loader {
                    id: residency
                    objectName: "residency"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    active: square.summarized && square.summary.badge !== ""
                    visible: active
                    sourceComponent: ResidencyMark {
                        badge: square.summary.badge
                        progress: square.summary.progress
                        paused: false
                    }
                }
            }
        }
    }

    ItemVerbs {
        objectName: "verbs"
        item: square.item
        radius: 10
    }
}
