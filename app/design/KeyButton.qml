import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Pelk.Design

// A text key: at least 28 by 28, its label plus 12 on each side (rounded up to whole points, so
// its rim falls on device pixels), on a rounded rectangle of radius 8; `prominent` fills it with
// the accent, `wide` stretches it to the width offered, `small` makes it the small control size
// (at least 24 by 24, the caption's text, 8 a side), and `tint` colours a plain key's label. A plain key lightens (dark) or darkens
// (light) under the pointer and sinks into a well while pressed; colours, brightness and the press
// scale move along motionPressSink into a press, micro out of it and motionHoverLift for hover,
// and change at once with reduce motion.
T.Button {
    id: key
    // Qt Quick lists a Press action on a button for assistive tools but does nothing when one runs
    // it: a screen reader's press is a click here. The key answers tools itself (AccessibleKeys),
    // so one drawn disabled is disabled for them too and offers no press.
    Accessible.onPressAction: if (key.enabled) key.clicked()
    readonly property bool answersToolsItself: true
    Component.onCompleted: AccessibleKeys.take(key)
    property bool prominent: false
    property bool wide: false
    property bool small: false
    // A colour token's colour for the label of a plain, enabled key; none: ink.
    property var tint: undefined

    readonly property int shown: Environment.interactionShown
    // Its looks move between each other, except with reduce motion, and in pictures (views kept
    // still), where a fade would be caught midway as the appearance switches.
    readonly property bool fades: !Environment.reduceMotion && !Environment.motionStill
    readonly property bool dark: Environment.dark
    readonly property bool reduceMotion: Environment.reduceMotion
    readonly property var palette_: Environment.palette
    readonly property bool hoverLook: enabled && (hovered || shown === Environment.Hover)
    readonly property bool pressLook: enabled && (down || shown === Environment.Pressed)
    readonly property bool focusLook: visualFocus || shown === Environment.Focused
    readonly property real side: small ? 8 : 12
    readonly property real least: small ? Tokens.metrics.hitTarget : Tokens.metrics.sizeSm
    readonly property real brightnessLook: hoverLook && !pressLook && !prominent ? (dark ? 0.06 : -0.03) : 0
    // The brightness drawn now: brightnessLook, animated.
    property real brightness: brightnessLook
    // Into a press: motionPressSink; otherwise micro or motionHoverLift, which are the same curve
    // over the same 0.12 s, so one binding times every change of look.
    readonly property string motion: pressLook ? "motionPressSink" : "motionHoverLift"

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitWidth: Math.max(least, Math.ceil(implicitContentWidth + 2 * side))
    implicitHeight: Math.max(least, Math.ceil(implicitContentHeight))
    leftPadding: side
    rightPadding: side
    // A wide key takes the width its layout offers, with no maximum.
    Layout.fillWidth: wide

    opacity: enabled ? 1 : 0.6
    scale: pressLook && !reduceMotion ? 0.98 : 1
    Behavior on scale {
        enabled: key.fades
        NumberAnimation { duration: Tokens.duration(key.motion); easing: Tokens.easing(key.motion) }
    }
    Behavior on brightness {
        enabled: key.fades
        NumberAnimation { duration: Tokens.duration(key.motion); easing: Tokens.easing(key.motion) }
    }

    contentItem: Text {
        textFormat: Text.PlainText
        text: key.text
        font: key.font
        color: key.prominent ? key.palette_.accentInk : !key.enabled ? key.palette_.ink3
                                                      : key.tint !== undefined ? key.tint : key.palette_.ink
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
        elide: Text.ElideRight
        layer.enabled: key.brightness !== 0
        layer.effect: Brightness { amount: key.brightness }
    }
    font: Tokens.textStyle(small ? "caption" : "body")

    background: Item {
        implicitWidth: key.least
        implicitHeight: key.least
        layer.enabled: key.brightness !== 0
        layer.effect: Brightness { amount: key.brightness }

        Rectangle {
            objectName: "base"
            anchors.fill: parent
            radius: Tokens.metrics.rButton
            color: key.prominent
                   ? (key.pressLook ? key.palette_.accentActive : key.hoverLook ? key.palette_.accentHover : key.palette_.accent)
                   : (key.dark ? key.palette_.quietFillStrong : key.palette_.surface)
            Behavior on color {
                enabled: key.fades
                ColorAnimation { duration: Tokens.duration(key.motion); easing: Tokens.easing(key.motion) }
            }
        }
        Rectangle {
            objectName: "sheen"
            anchors.fill: parent
            radius: Tokens.metrics.rButton
            opacity: key.prominent || key.pressLook ? 0 : 1
            Behavior on opacity {
                enabled: key.fades
                NumberAnimation { duration: Tokens.duration(key.motion); easing: Tokens.easing(key.motion) }
            }
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, key.dark ? 0.08 : 0.6) }
                GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0) }
            }
        }
        // The press well: statePressed with an inner shadow drawn over it (black 50 %, blur 3,
        // 1 down), shown with the press look of a plain key.
        Item {
            objectName: "well"
            anchors.fill: parent
            readonly property bool on: key.pressLook && !key.prominent
            opacity: on ? 1 : 0
            visible: opacity > 0
            Behavior on opacity {
                enabled: key.fades
                NumberAnimation { duration: Tokens.duration(key.motion); easing: Tokens.easing(key.motion) }
            }
            Rectangle {
                anchors.fill: parent
                radius: Tokens.metrics.rButton
                color: key.palette_.statePressed
            }
            InsetShadow {
                anchors.fill: parent
                radius: Tokens.metrics.rButton
                blur: 3
                offset: Qt.point(0, 1)
                shadowOpacity: 0.5
            }
        }
        Rectangle {
            objectName: "rim"
            anchors.fill: parent
            radius: Tokens.metrics.rButton
            color: "transparent"
            border.width: 1
            border.color: key.dark ? Qt.rgba(key.palette_.ink.r, key.palette_.ink.g, key.palette_.ink.b,
                                              key.pressLook ? 0.09 : 0.16)
                                   : key.palette_.edgeStrong
            Behavior on border.color {
                enabled: key.fades
                ColorAnimation { duration: Tokens.duration(key.motion); easing: Tokens.easing(key.motion) }
            }
        }
    }
    // Over the key and outside its layers, so brightness neither tints nor clips it.
    FocusRing {
        objectName: "ring"
        radius: Tokens.metrics.rButton
        on: key.focusLook && key.enabled
    }

    // One report per arrival of keyboard focus (visualFocus may signal twice as focus arrives:
    // once for the focus, once for its reason).
    property bool focusReported: false
    onVisualFocusChanged: {
        const report = Environment.islandFocus
        if (visualFocus && !focusReported && typeof report === "function") report(true)
        focusReported = visualFocus
    }
}
