import QtQuick
import QtQuick.Templates as T
import Pelk.Design

// The key of an action that takes something away: its label in the body font and destructiveText,
// 12 a side, at least 28 by 28, on a rounded rectangle of radius 8 in destructiveSurface with a
// 1-point destructiveBorder rim, the focus ring while it has the keyboard. Under the pointer it
// lightens (dark) or darkens (light); pressed it sinks to 0.98 unless motion is reduced; disabled
// it fades to 0.6. The forced interaction state of a picture shows hover, press and focus.
T.Button {
    id: key
    // A screen reader's Press is a click, as on every key, and the key answers tools itself
    // (AccessibleKeys): one drawn disabled is disabled for them too and offers no press.
    Accessible.onPressAction: if (key.enabled) key.clicked()
    readonly property bool answersToolsItself: true
    Component.onCompleted: AccessibleKeys.take(key)

    readonly property int shown: Environment.interactionShown
    readonly property bool dark: Environment.dark
    readonly property bool reduceMotion: Environment.reduceMotion
    readonly property var palette_: Environment.palette
    readonly property bool pressLook: enabled && (down || shown === Environment.Pressed)
    readonly property bool hoverLook: enabled && (hovered || shown === Environment.Hover) && !pressLook
    readonly property bool focusLook: enabled && (visualFocus || shown === Environment.Focused)
    readonly property real brightnessLook: hoverLook ? (dark ? 0.06 : -0.03) : 0
    property real brightness: brightnessLook
    readonly property string motion: pressLook ? "motionPressSink" : "micro"

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitWidth: Math.max(28, Math.ceil(implicitContentWidth + 24))
    implicitHeight: Math.max(28, Math.ceil(implicitContentHeight))
    leftPadding: 12
    rightPadding: 12

    opacity: enabled ? 1 : 0.6
    scale: pressLook && !reduceMotion ? 0.98 : 1
    Behavior on scale {
        enabled: !key.reduceMotion
        NumberAnimation { duration: Tokens.duration(key.motion); easing: Tokens.easing(key.motion) }
    }
    Behavior on brightness {
        enabled: !key.reduceMotion
        NumberAnimation { duration: Tokens.duration("motionHoverLift"); easing: Tokens.easing("motionHoverLift") }
    }

    font: Tokens.textStyle("body")
    contentItem: Text {
        textFormat: Text.PlainText
        text: key.text
        font: key.font
        color: key.palette_.destructiveText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
        elide: Text.ElideRight
        layer.enabled: key.brightness !== 0
        layer.effect: Brightness { amount: key.brightness }
    }
    background: Rectangle {
        objectName: "dangerPlate"
        implicitWidth: 28
        implicitHeight: 28
        radius: 8
        color: key.palette_.destructiveSurface
        border.width: 1
        border.color: key.palette_.destructiveBorder
        layer.enabled: key.brightness !== 0
        layer.effect: Brightness { amount: key.brightness }
    }
    FocusRing {
        objectName: "ring"
        radius: 8
        on: key.focusLook
    }
}
