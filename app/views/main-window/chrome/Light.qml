import QtQuick
import QtQuick.Templates as T
import Pelk.Design

// One of the window's lights: a 14-point disc in its colour (close the danger red, minimise the
// warning amber, zoom the success green of the palette) with a faint rim. While `glyphs` is on (the
// pointer is over the lights) or while it is pressed it shows what it does: a cross to close, a bar
// to minimise, a square to maximise, two squares to restore a maximised window. A press darkens it.
T.AbstractButton {
    id: light
    // "close", "minimise" or "zoom".
    property string kind: "close"
    property bool glyphs: false
    property bool maximised: false

    readonly property var palette_: Environment.palette
    readonly property color tone: kind === "close" ? palette_.signalDanger
                                : kind === "minimise" ? palette_.signalWarning : palette_.signalSuccess
    readonly property bool pressLook: down || Environment.interactionShown === Environment.Pressed

    width: 14
    height: 14
    implicitWidth: 14
    implicitHeight: 14
    padding: 0
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button
    Accessible.name: kind === "close" ? "Close" : kind === "minimise" ? "Minimize" : maximised ? "Restore" : "Maximize"
    Accessible.onPressAction: light.clicked()

    background: Rectangle {
        radius: width / 2
        color: light.pressLook ? Qt.darker(light.tone, 1.25) : light.tone
        border.width: 0.5
        border.color: light.palette_.mediaEdge
        antialiasing: true
    }

    contentItem: Item {
        objectName: "glyph"
        visible: light.glyphs || light.pressLook
        // The glyphs are drawn in black at a little over half strength, as marks cut into the disc.
        opacity: 0.55
        readonly property color ink: light.palette_.activityInUse

        Repeater {
            model: light.kind === "close" ? [45, -45] : light.kind === "minimise" ? [0] : []
            Rectangle {
                anchors.centerIn: parent
                width: 8
                height: 1.5
                radius: 0.75
                rotation: modelData
                antialiasing: true
                color: parent.ink
            }
        }
        // Maximise: one square; restore: the window's square in front of another.
        Rectangle {
            visible: light.kind === "zoom"
            x: light.maximised ? 5 : 4
            y: light.maximised ? 3 : 4
            width: light.maximised ? 5 : 6
            height: width
            color: "transparent"
            border.width: 1.2
            border.color: parent.ink
            antialiasing: true
        }
        Rectangle {
            visible: light.kind === "zoom" && light.maximised
            x: 3
            y: 5
            width: 5
            height: 5
            color: light.tone
            border.width: 1.2
            border.color: parent.ink
            antialiasing: true
        }
    }
}
