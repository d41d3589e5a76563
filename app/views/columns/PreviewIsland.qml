import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Presence

// The selected file beside the columns: a glass panel 320 wide and as tall as the row, scrolling
// without visible bars when short, with the file's poster at its own proportions (16:9 until its
// shape is known), its name (up to three lines, selectable), its facts (kind, size, length, where
// its bytes are, when it changed), a note when it cannot open offline, and its keys: Play or Open,
// Show in Files, and Versions… where the window has item verbs. Through ItemVerbs the panel has the
// file's context menu and drags out as the file (`dragURL`, empty for none).
Item {
    id: panel
    property var item
    property color tint: "grey"
    property bool offline: false
    // { aspect, duration } or undefined: the file's probed shape.
    property var shape: undefined
    property bool hasVerbs: false
    property url dragURL
    // Now, for the Modified fact (tests set their own).
    property var now: function() { return new Date() }
    signal open()
    signal reveal()
    signal versions()

    readonly property real aspect: shape !== undefined && shape.aspect > 0 ? shape.aspect : 16 / 9
    readonly property bool hasLength: shape !== undefined && shape.duration !== undefined && shape.duration !== null
    readonly property bool isVideo: item !== undefined && item.kind === "video"

    width: 320
    implicitHeight: 600

    Accessible.role: Accessible.Grouping
    Accessible.name: item ? item.name : ""

    FluidGlass {
        anchors.fill: parent
        radius: 12
        blending: FluidGlass.WithinWindow
    }

    Flickable {
        id: scroller
        objectName: "scroller"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: content.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: content
            objectName: "previewContent"
            x: 16
            y: 16
            width: panel.width - 32
            spacing: 16

            Poster {
                objectName: "poster"
                Layout.fillWidth: true
                Layout.preferredHeight: width / panel.aspect
                item: panel.item
                tint: panel.tint
                radius: 10
                letterbox: false
                quiet: false
            }
            TextEdit {
                id: titleText
                objectName: "title"
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                text: panel.item ? panel.item.shownName : ""
                horizontalAlignment: TextEdit.AlignLeft
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font.family: Tokens.textStyle("title3").family
                font.pixelSize: 17
                font.weight: Font.DemiBold
                font.letterSpacing: -0.085
                color: panel.Environment.palette.ink
                // Three lines at most, the rest clipped: a selectable text cannot elide.
                clip: true
                Layout.maximumHeight: Math.ceil(3 * fontMetrics.height)
                FontMetrics { id: fontMetrics; font: titleText.font }
            }
            ColumnLayout {
                objectName: "facts"
                Layout.fillWidth: true
                spacing: 8
                PreviewFact { objectName: "kind"; label: "Kind"; value: panel.item ? panel.item.kindName : "" }
                PreviewFact {
                    objectName: "size"
                    label: "Size"
                    value: panel.item ? panel.item.sizeText : ""
                }
                PreviewFact {
                    objectName: "length"
                    visible: panel.hasLength
                    label: "Length"
                    value: panel.hasLength ? MainWindowValues.durationText(panel.shape.duration) : ""
                }
                PreviewFact {
                    objectName: "where"
                    label: "Where"
                    value: panel.item ? panel.item.stateText : ""
                    mark: panel.item
                }
                PreviewFact {
                    objectName: "modified"
                    visible: panel.item !== undefined && panel.item.modified !== undefined
                    label: "Modified"
                    value: visible ? MainWindowValues.modifiedText(panel.item.modified, panel.now()) : ""
                }
            }
            SymbolLabel {
                objectName: "offlineNote"
                visible: panel.offline && panel.item !== undefined && !panel.item.isOnDevice
                Layout.fillWidth: true
                text: "Opens once you\u2019re back online"
                symbol: "wifi.slash"
                font: Tokens.textStyle("callout")
                color: panel.Environment.palette.ink3
            }
            Row {
                objectName: "keys"
                spacing: 8
                Key {
                    objectName: "open"
                    symbol: panel.isVideo ? "play" : "arrow.up.forward.app"
                    title: panel.isVideo ? "Play" : "Open"
                    prominent: true
                    onClicked: panel.open()
                }
                Key {
                    objectName: "reveal"
                    symbol: "macwindow"
                    title: "Show in Files"
                    onClicked: panel.reveal()
                }
            }
            Key {
                objectName: "versions"
                visible: panel.hasVerbs && panel.item !== undefined && !panel.item.isFolder
                enabled: panel.item !== undefined && panel.item.badge !== "remoteUpload"
                symbol: "clock.arrow.circlepath"
                title: "Versions\u2026"
                help: panel.item ? "Every earlier version of " + panel.item.shownName : ""
                onClicked: panel.versions()
            }
        }
    }

    // The file's context menu, and the whole panel drags out as the file.
    ItemVerbs {
        objectName: "verbs"
        item: panel.item
        radius: 12
        dragURL: panel.dragURL
    }
}
