import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Pelk.Design

// The tray's row for an update on offer, over `surface` (an offer model's surface map: kind,
// version, title, detail, fraction…): for a surface of kind "none" it is empty and takes no room.
// A 32 square leads (a progress ring while downloading or installing, else the drive picture),
// then the title over the detail, then "See what's new" (a prominent key) while it is on offer
// and not armed, or "See why" once armed; both raise `showWhatsNew`. Behind it a rounded band from
// cobalt to ember with an ink rim, and a sheen that crosses it every 7.2 s unless motion is
// reduced or still. Release-note texts are drawn as plain text, and every text keeps to the
// leading edge whatever its own direction, so a right-to-left name stays in the column.
Item {
    id: row
    property var surface: ({ kind: "none" })
    property url image
    signal showWhatsNew()

    readonly property string kind: surface && surface.kind ? surface.kind : "none"
    readonly property bool shows: kind !== "none"
    readonly property bool progress: kind === "downloading" || kind === "installing"
    readonly property bool armedWait: kind === "waiting" && surface.armed === true
    readonly property bool still: Environment.reduceMotion || Environment.motionStill
    readonly property string title: shows ? surface.title : ""
    readonly property string detail: shows ? surface.detail : ""

    visible: shows
    function faded(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    implicitWidth: shows ? content.implicitWidth + 16 : 0
    implicitHeight: shows ? Math.max(48, content.implicitHeight) : 0
    Accessible.role: Accessible.Grouping
    Accessible.name: shows ? title + ". " + detail : ""

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: 10
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: row.faded(row.Environment.palette.driveCobalt, 0.3) }
            GradientStop { position: 0.72; color: row.faded(row.Environment.palette.updateAvailable, 0.14) }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    RowLayout {
        id: content
        objectName: "content"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 12

        Item {
            objectName: "leading"
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            UpdateRing {
                objectName: "ring"
                visible: row.progress
                anchors.centerIn: parent
                size: 24
                tint: row.Environment.palette.updateAvailable
                fraction: row.kind === "downloading" && row.surface.hasFraction ? row.surface.fraction : undefined
            }
            UpdateDriveArt {
                objectName: "art"
                visible: !row.progress
                anchors.fill: parent
                image: row.image
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Text {
                objectName: "title"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                maximumLineCount: 1
                elide: Text.ElideRight
                font: Tokens.textStyle("body")
                color: row.Environment.palette.ink
            }
            Text {
                objectName: "detail"
                Layout.fillWidth: true
                text: row.detail
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                maximumLineCount: 1
                elide: Text.ElideRight
                font: Tokens.textStyle("callout")
                color: row.Environment.palette.ink3
            }
        }
        Item { Layout.preferredWidth: 0; Layout.minimumWidth: 8 - content.spacing }
        KeyButton {
            objectName: "seeWhatsNew"
            visible: row.kind === "available" || (row.kind === "waiting" && !row.armedWait)
            prominent: true
            text: "See what's new"
            Accessible.name: text
            contentItem: UpdateKeyLabel {
                title: "See what's new"
                symbol: "sparkles"
                color: row.Environment.palette.accentInk
            }
            onClicked: row.showWhatsNew()
        }
        KeyButton {
            objectName: "seeWhy"
            visible: row.armedWait
            text: "See why"
            Accessible.name: text
            onClicked: row.showWhatsNew()
        }
    }

    Rectangle {
        objectName: "border"
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: row.faded(row.Environment.palette.ink, 0.12)
    }

    // The sheen: a band 0.4 of the row wide, from just off the left edge to just off the right.
    Item {
        objectName: "sheen"
        anchors.fill: parent
        visible: row.shows && !row.still
        layer.enabled: visible
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: row.width; height: row.height; radius: 10 }
        }
        Rectangle {
            objectName: "band"
            width: row.width * 0.4
            height: row.height
            property real travel: 0
            x: -0.4 * row.width + travel * 1.4 * row.width
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.16) }
                GradientStop { position: 1; color: "transparent" }
            }
            NumberAnimation on travel {
                from: 0
                to: 1
                duration: 7200
                loops: Animation.Infinite
                running: row.shows && !row.still && row.visible
            }
        }
    }
}
