import QtQuick
import QtQuick.Templates as T
import Pelk.Design

// A 28 by 28 circular icon button. The glyph (the contentItem the caller gives, coloured through
// `glyphColour`) is `tint` when given, else ink with the hover or press look or `filled`, else
// ink2; a disabled one is ink4 and keeps full opacity. Behind it a wash (pressed, or hover when
// not filled) and, when filled, a quietFillStrong disc. The ring shows with the focus look,
// enabled or not.
T.Button {
    id: glyph
    // An optional colour: undefined means the style's own ink.
    property var tint: undefined
    property bool filled: false

    readonly property int shown: Environment.interactionShown
    readonly property bool dark: Environment.dark
    readonly property var palette_: Environment.palette
    readonly property bool hoverLook: enabled && (hovered || shown === Environment.Hover)
    readonly property bool pressLook: enabled && (down || shown === Environment.Pressed)
    readonly property bool focusLook: visualFocus || shown === Environment.Focused
    readonly property color glyphColour: !enabled ? palette_.ink4
                                       : tint !== undefined ? tint
                                       : (hoverLook || pressLook || filled) ? palette_.ink : palette_.ink2
    readonly property real brightness: filled && hoverLook && !pressLook ? (dark ? 0.12 : -0.05) : 0

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    width: Tokens.metrics.sizeSm
    height: Tokens.metrics.sizeSm
    implicitWidth: Tokens.metrics.sizeSm
    implicitHeight: Tokens.metrics.sizeSm
    padding: 0
    scale: pressLook && !Environment.reduceMotion ? 0.98 : 1
    Behavior on scale {
        enabled: !glyph.Environment.reduceMotion
        NumberAnimation {
            duration: Tokens.duration(glyph.pressLook ? "motionPressSink" : "micro")
            easing: Tokens.easing(glyph.pressLook ? "motionPressSink" : "micro")
        }
    }

    background: Item {
        Rectangle {
            objectName: "wash"
            anchors.fill: parent
            radius: width / 2
            color: glyph.pressLook ? glyph.palette_.statePressed
                 : glyph.hoverLook && !glyph.filled ? glyph.palette_.stateHover : "transparent"
        }
        Rectangle {
            objectName: "disc"
            anchors.fill: parent
            radius: width / 2
            color: glyph.filled ? glyph.palette_.quietFillStrong : "transparent"
        }
        FocusRing {
            objectName: "ring"
            radius: glyph.width / 2
            on: glyph.focusLook
        }
    }

    property bool focusReported: false
    onVisualFocusChanged: {
        const report = Environment.islandFocus
        if (visualFocus && !focusReported && typeof report === "function") report(true)
        focusReported = visualFocus
    }
}
