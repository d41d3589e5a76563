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
    // Qt Quick lists a Press action on a button for assistive tools but does nothing when one runs
    // it: a screen reader's press is a click here. The button answers tools itself
    // (AccessibleKeys), so one drawn disabled is disabled for them too and offers no press.
    Accessible.onPressAction: if (glyph.enabled) glyph.clicked()
    readonly property bool answersToolsItself: true
    // An optional colour: undefined means the style's own ink.
    property var tint: undefined
    property bool filled: false

    readonly property int shown: Environment.interactionShown
    // Its looks move between each other, except with reduce motion, and in pictures (views kept
    // still), where a fade would be caught midway as the appearance switches.
    readonly property bool fades: !Environment.reduceMotion && !Environment.motionStill
    readonly property bool dark: Environment.dark
    readonly property var palette_: Environment.palette
    readonly property bool hoverLook: enabled && (hovered || shown === Environment.Hover)
    readonly property bool pressLook: enabled && (down || shown === Environment.Pressed)
    readonly property bool focusLook: visualFocus || shown === Environment.Focused
    readonly property color glyphColour: !enabled ? palette_.ink4
                                       : tint !== undefined ? tint
                                       : (hoverLook || pressLook || filled) ? palette_.ink : palette_.ink2
    readonly property real brightnessLook: filled && hoverLook && !pressLook ? (dark ? 0.12 : -0.05) : 0
    // The brightness drawn now: brightnessLook, animated.
    property real brightness: brightnessLook
    // Into a press motionPressSink, otherwise micro (out of a press and for hover alike).
    readonly property string motion: pressLook ? "motionPressSink" : "micro"

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    width: Tokens.metrics.sizeSm
    height: Tokens.metrics.sizeSm
    implicitWidth: Tokens.metrics.sizeSm
    implicitHeight: Tokens.metrics.sizeSm
    padding: 0
    scale: pressLook && !Environment.reduceMotion ? 0.98 : 1
    Behavior on scale {
        enabled: glyph.fades
        NumberAnimation { duration: Tokens.duration(glyph.motion); easing: Tokens.easing(glyph.motion) }
    }
    Behavior on brightness {
        enabled: glyph.fades
        NumberAnimation { duration: Tokens.duration(glyph.motion); easing: Tokens.easing(glyph.motion) }
    }
    // The caller's glyph takes the same brightness as the discs behind it (brightness adds to each
    // layer alike, so the parts drawn apart add up to the whole drawn at once).
    Component { id: glyphBrightness; Brightness { amount: glyph.brightness } }
    function brighten(item) {
        if (!item) return
        item.layer.effect = glyphBrightness
        item.layer.enabled = Qt.binding(function() { return glyph.brightness !== 0 })
    }
    onContentItemChanged: brighten(contentItem)
    Component.onCompleted: {
        brighten(contentItem)
        AccessibleKeys.take(glyph)
    }

    background: Item {
        layer.enabled: glyph.brightness !== 0
        layer.effect: Brightness { amount: glyph.brightness }
        Rectangle {
            objectName: "wash"
            anchors.fill: parent
            radius: width / 2
            color: glyph.pressLook ? glyph.palette_.statePressed
                 : glyph.hoverLook && !glyph.filled ? glyph.palette_.stateHover : "transparent"
            Behavior on color {
                enabled: glyph.fades
                ColorAnimation { duration: Tokens.duration(glyph.motion); easing: Tokens.easing(glyph.motion) }
            }
        }
        Rectangle {
            objectName: "disc"
            anchors.fill: parent
            radius: width / 2
            color: glyph.filled ? glyph.palette_.quietFillStrong : "transparent"
        }
    }
    // Over the button and outside its layers, so brightness neither tints nor clips it.
    FocusRing {
        objectName: "ring"
        radius: glyph.width / 2
        on: glyph.focusLook
    }

    property bool focusReported: false
    onVisualFocusChanged: {
        const report = Environment.islandFocus
        if (visualFocus && !focusReported && typeof report === "function") report(true)
        focusReported = visualFocus
    }
}
