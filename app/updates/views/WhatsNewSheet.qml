import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Pelk.Design
import Pelk.MainWindow

// The what's-new card, 640 wide, over `surface` (an offer model's surface map) and `actions` (an
// offer model, or anything with its functions): a 176 header of glow, rings and the drive picture
// with a close key; "PELK DRIVE" and the version over the summary; the blockers while the install
// waits, else the highlights in two columns; and the actions row, whose "Remind me later" carries
// the open menu (`menu`: "none", "presets" or "pick") over its top-left corner. While a menu is
// open a click anywhere else in the card closes it. Release-note texts are drawn as plain text;
// the texts not centred keep to the leading edge whatever their own direction.
Item {
    id: sheet
    property var surface: ({ kind: "none" })
    property string menu: "none"
    property url image
    property QtObject actions: null
    property double now: 0
    property var pick: ({ day: "tomorrow", hour: "9", minute: "00", pm: false })
    signal pickEdited(var pick)

    readonly property string kind: surface && surface.kind ? surface.kind : "none"
    readonly property bool waiting: kind === "waiting"
    readonly property bool armed: waiting && surface.armed === true
    readonly property var highlights: surface && surface.highlights ? surface.highlights : []
    readonly property var blockers: surface && surface.blockers ? surface.blockers : []
    readonly property bool reduceMotion: Environment.reduceMotion
    readonly property var palette_: Environment.palette
    function tinted(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    function act(name, arg) { if (actions && typeof actions[name] === "function") actions[name](arg) }

    width: 640
    implicitWidth: 640
    implicitHeight: stack.implicitHeight
    Accessible.role: Accessible.Dialog
    Accessible.name: "PELK DRIVE " + (surface.version || "")

    // A click in the card away from an open menu closes the menu.
    MouseArea {
        objectName: "menuCatcher"
        anchors.fill: parent
        enabled: sheet.menu !== "none"
        onClicked: sheet.act("closeMenu")
    }

    ColumnLayout {
        id: stack
        width: parent.width
        spacing: 0

        // ---- The header ----
        Item {
            objectName: "header"
            Layout.fillWidth: true
            Layout.preferredHeight: 176
            layer.enabled: true
            layer.effect: OpacityMask {
                maskSource: Item {
                    width: 640
                    height: 176
                    Rectangle { width: parent.width; height: parent.height; radius: 12 }
                    Rectangle { y: 12; width: parent.width; height: parent.height - 12 }
                }
            }
            RadialGradient {
                anchors.fill: parent
                verticalOffset: 0.65 * 176
                horizontalRadius: 330
                verticalRadius: 330
                gradient: Gradient {
                    GradientStop { position: 0; color: sheet.tinted(sheet.palette_.driveCobalt, 0.34) }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
            RadialGradient {
                anchors.fill: parent
                horizontalOffset: 0.4 * 640
                verticalOffset: -0.6 * 176
                horizontalRadius: 230
                verticalRadius: 230
                gradient: Gradient {
                    GradientStop { position: 0; color: sheet.tinted(sheet.palette_.updateAvailable, 0.28) }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
            RadialGradient {
                anchors.fill: parent
                horizontalOffset: -0.46 * 640
                verticalOffset: -0.5 * 176
                horizontalRadius: 230
                verticalRadius: 230
                gradient: Gradient {
                    GradientStop { position: 0; color: sheet.tinted(sheet.palette_.driveCobalt, 0.24) }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
            // Three rings, 128, 176 and 176 across, 24 below the centre, fading out from it.
            Item {
                objectName: "rings"
                anchors.fill: parent
                anchors.topMargin: 24
                anchors.bottomMargin: -24
                layer.enabled: true
                layer.effect: OpacityMask {
                    maskSource: RadialGradient {
                        width: 640
                        height: 176
                        horizontalRadius: 190
                        verticalRadius: 190
                        gradient: Gradient {
                            GradientStop { position: 24 / 190; color: "black" }
                            GradientStop { position: 1; color: "transparent" }
                        }
                    }
                }
                Repeater {
                    model: [128, 176, 176]
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "ring" + modelData
                        anchors.centerIn: parent
                        width: modelData
                        height: modelData
                        radius: modelData / 2
                        color: "transparent"
                        border.width: 1
                        border.color: sheet.tinted(sheet.palette_.ink, 0.1)
                    }
                }
            }
            Item {
                objectName: "art"
                width: 184
                height: 184
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: -8
                DropShadow {
                    anchors.fill: drive
                    source: drive
                    color: Qt.rgba(0, 0, 0, 0.35)
                    radius: 20
                    samples: 41
                    verticalOffset: 16
                }
                UpdateDriveArt { id: drive; anchors.fill: parent; image: sheet.image }
            }
            GlyphButton {
                objectName: "close"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 8
                Accessible.name: "Close"
                contentItem: Symbol {
                    name: "xmark"
                    font: Tokens.textStyle("callout")
                    color: parent.glyphColour
                }
                onClicked: sheet.act("closeSheet")
            }
        }

        // ---- The title block ----
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 8
            spacing: 4
            Text {
                objectName: "title"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "PELK DRIVE " + (sheet.surface.version || "")
                textFormat: Text.PlainText
                font.family: Tokens.textStyle("title3").family
                font.pixelSize: Tokens.textStyle("title3").pixelSize
                font.weight: Font.Medium
                color: sheet.palette_.ink
            }
            Text {
                objectName: "summary"
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.maximumWidth: 480
                text: sheet.surface.summary || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font: Tokens.textStyle("body")
                color: sheet.palette_.ink2
            }
        }

        // ---- The blockers ----
        ColumnLayout {
            objectName: "blockers"
            visible: sheet.waiting
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            spacing: 0
            SectionLabel {
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.preferredHeight: 32
                text: "Waiting for a safe moment"
                label.anchors.verticalCenter: verticalCenter
            }
            Repeater {
                model: sheet.waiting ? sheet.blockers : []
                delegate: RowLayout {
                    id: blockerRow
                    required property var modelData
                    objectName: "blocker_" + modelData.id
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.minimumHeight: 48
                    spacing: 12
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.title + ", " + modelData.detail
                    Item {
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        ResidencyMark {
                            anchors.centerIn: parent
                            badge: blockerRow.modelData.kind === "saving" ? "uploading" : "inUse"
                            progress: blockerRow.modelData.hasFraction ? blockerRow.modelData.fraction : undefined
                            helps: false
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            objectName: "blockerTitle"
                            Layout.fillWidth: true
                            text: blockerRow.modelData.title
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            maximumLineCount: 1
                            elide: Text.ElideMiddle
                            font: Tokens.textStyle("body")
                            color: sheet.palette_.ink
                        }
                        Text {
                            Layout.fillWidth: true
                            text: blockerRow.modelData.detail
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            font: Tokens.textStyle("callout")
                            color: sheet.palette_.ink3
                        }
                    }
                }
            }
            Text {
                objectName: "blockersNote"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 8
                text: sheet.surface.note || ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                font: Tokens.textStyle("callout")
                color: sheet.palette_.ink3
            }
        }

        // ---- The highlights, two columns ----
        GridLayout {
            objectName: "highlights"
            visible: !sheet.waiting && sheet.highlights.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            columns: 2
            columnSpacing: 16
            rowSpacing: 16
            Repeater {
                model: sheet.waiting ? [] : sheet.highlights
                delegate: ColumnLayout {
                    id: cell
                    required property var modelData
                    required property int index
                    objectName: "highlight" + index
                    // Two equal columns of what the grid is offered: each wraps its texts at that width.
                    Layout.fillWidth: true
                    Layout.preferredWidth: (640 - 32 - 16) / 2
                    Layout.minimumWidth: 10
                    Layout.alignment: Qt.AlignTop
                    spacing: 8
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.detail !== "" ? modelData.title + ", " + modelData.detail : modelData.title
                    HighlightTile { Layout.fillWidth: true; index: cell.index }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            Layout.fillWidth: true
                            text: cell.modelData.title
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            wrapMode: Text.Wrap
                            font.family: Tokens.textStyle("body").family
                            font.pixelSize: Tokens.textStyle("body").pixelSize
                            font.weight: Font.Medium
                            color: sheet.palette_.ink
                        }
                        Text {
                            visible: cell.modelData.detail !== ""
                            Layout.fillWidth: true
                            text: cell.modelData.detail
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            wrapMode: Text.Wrap
                            font: Tokens.textStyle("callout")
                            color: sheet.palette_.ink3
                        }
                    }
                }
            }
        }

        // ---- The actions row ----
        RowLayout {
            objectName: "actionsRow"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 16
            spacing: 8
            z: 1
            KeyButton {
                id: remind
                objectName: "remindLater"
                z: 1
                text: "Remind me later"
                Accessible.description: "Offers a time to remind you"
                contentItem: UpdateKeyLabel { title: "Remind me later"; symbol: "clock"; font: remind.font }
                onClicked: sheet.menu !== "none" ? sheet.act("closeMenu") : sheet.act("openRemind")

                Item {
                    id: menuHost
                    objectName: "menuHost"
                    x: 0
                    y: remind.height - 32 - implicitHeight
                    implicitWidth: 280
                    implicitHeight: shownMenu.item ? shownMenu.item.implicitHeight : 0
                    width: implicitWidth
                    height: implicitHeight
                    readonly property bool open: sheet.menu !== "none"
                    opacity: open ? 1 : 0
                    scale: open || sheet.reduceMotion ? 1 : 0.97
                    transformOrigin: Item.BottomLeft
                    visible: opacity > 0
                    Behavior on opacity {
                        enabled: !sheet.reduceMotion
                        NumberAnimation { duration: Tokens.duration(menuHost.open ? "motionPopoverIn" : "motionPopoverOut") }
                    }
                    Behavior on scale {
                        enabled: !sheet.reduceMotion
                        NumberAnimation { duration: Tokens.duration(menuHost.open ? "motionPopoverIn" : "motionPopoverOut") }
                    }
                    // Clicks inside the menu stay in it.
                    MouseArea { anchors.fill: parent; enabled: menuHost.open }
                    // The menu last open stays while it fades out.
                    property string shownKind: sheet.menu
                    Connections {
                        target: sheet
                        function onMenuChanged() { if (sheet.menu !== "none") menuHost.shownKind = sheet.menu }
                    }
                    Loader {
                        id: shownMenu
                        sourceComponent: menuHost.shownKind === "presets" ? presets : menuHost.shownKind === "pick" ? picking : null
                    }
                }
            }
            Item { Layout.fillWidth: true }
            KeyButton {
                objectName: "installNow"
                visible: sheet.kind === "available"
                prominent: true
                text: "Install now"
                onClicked: sheet.act("installNow")
            }
            KeyButton {
                objectName: "installWhenSafe"
                visible: sheet.waiting && !sheet.armed
                prominent: true
                text: "Install when it's safe"
                onClicked: sheet.act("installWhenSafe")
            }
            Text {
                visible: sheet.armed
                text: "We'll install it when it's safe."
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font: Tokens.textStyle("callout")
                color: sheet.palette_.ink3
            }
            Text {
                visible: sheet.kind === "downloading"
                text: "Almost there. You can keep working."
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font: Tokens.textStyle("callout")
                color: sheet.palette_.ink3
            }
            KeyButton {
                id: busyKey
                objectName: "busyKey"
                visible: sheet.armed || sheet.kind === "downloading" || sheet.kind === "installing"
                prominent: true
                // Shows where things stand; takes no clicks.
                enabled: true
                hoverEnabled: false
                focusPolicy: Qt.NoFocus
                text: sheet.armed ? "Waiting" : sheet.kind === "installing" ? "Installing" : "Downloading"
                Accessible.name: sheet.kind === "downloading"
                                 ? "Downloading the update" + (sheet.surface.hasFraction ? ", " + sheet.surface.percent + " percent" : "")
                                 : text
                contentItem: Item {
                    implicitWidth: sheet.armed ? waitingLabel.implicitWidth : progressLabel.implicitWidth
                    implicitHeight: Math.max(waitingLabel.implicitHeight, progressLabel.implicitHeight)
                    UpdateKeyLabel {
                        id: waitingLabel
                        anchors.centerIn: parent
                        visible: sheet.armed
                        title: "Waiting"
                        symbol: "clock"
                        color: sheet.palette_.accentInk
                        font: busyKey.font
                    }
                    UpdateProgressLabel {
                        id: progressLabel
                        anchors.centerIn: parent
                        visible: !sheet.armed
                        installing: sheet.kind === "installing"
                        fraction: sheet.surface.hasFraction ? sheet.surface.fraction : undefined
                        tint: sheet.palette_.accentInk
                        color: sheet.palette_.accentInk
                        font: busyKey.font
                    }
                }
                MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
            }
        }
    }

    Component {
        id: presets
        RemindMenu {
            objectName: "remindMenu"
            options: sheet.actions ? (sheet.now, sheet.actions.remindOptions()) : []
            onChoose: (at) => sheet.act("remindAt", at)
            onPickATime: sheet.act("openPick")
        }
    }
    Component {
        id: picking
        PickTimeMenu {
            objectName: "pickMenu"
            pick: sheet.pick
            rules: sheet.actions
            now: sheet.now
            onPickEdited: (next) => sheet.pickEdited(next)
            onBack: sheet.act("openRemind")
            onRemind: (at) => sheet.act("remindAt", at)
        }
    }
}
