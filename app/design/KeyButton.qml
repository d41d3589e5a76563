import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Pelk.Design

// A text key: at least 28 by 28, its label plus 12 on each side, on a rounded rectangle of
// radius 8; `prominent` fills it with the accent, `wide` stretches it to the width offered.
T.Button {
    id: key
    property bool prominent: false
    property bool wide: false

    readonly property int shown: Environment.interactionShown
    readonly property bool dark: Environment.dark
    readonly property bool reduceMotion: Environment.reduceMotion
    readonly property var palette_: Environment.palette
    readonly property bool hoverLook: enabled && (hovered || shown === Environment.Hover)
    readonly property bool pressLook: enabled && (down || shown === Environment.Pressed)
    readonly property bool focusLook: visualFocus || shown === Environment.Focused
    readonly property real side: 12

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitWidth: Math.max(Tokens.metrics.sizeSm, implicitContentWidth + 2 * side)
    implicitHeight: Math.max(Tokens.metrics.sizeSm, implicitContentHeight)
    leftPadding: side
    rightPadding: side
    // A wide key takes the width its layout offers, with no maximum.
    Layout.fillWidth: wide

    opacity: enabled ? 1 : 0.6
    scale: pressLook && !reduceMotion ? 0.98 : 1
    Behavior on scale {
        enabled: !key.reduceMotion
        NumberAnimation {
            duration: Tokens.duration(key.pressLook ? "motionPressSink" : "micro")
            easing: Tokens.easing(key.pressLook ? "motionPressSink" : "micro")
        }
    }

    contentItem: Text {
        text: key.text
        font: key.font
        color: key.prominent ? key.palette_.accentInk : key.enabled ? key.palette_.ink : key.palette_.ink3
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
        elide: Text.ElideRight
    }
    font: Tokens.textStyle("body")

    background: Item {
        implicitWidth: Tokens.metrics.sizeSm
        implicitHeight: Tokens.metrics.sizeSm

        Rectangle {
            id: base
            objectName: "base"
            anchors.fill: parent
            radius: Tokens.metrics.rButton
            color: key.prominent
                   ? (key.pressLook ? key.palette_.accentActive : key.hoverLook ? key.palette_.accentHover : key.palette_.accent)
                   : (key.dark ? key.palette_.quietFillStrong : key.palette_.surface)
        }
        Rectangle {
            objectName: "sheen"
            anchors.fill: parent
            radius: Tokens.metrics.rButton
            opacity: key.prominent || key.pressLook ? 0 : 1
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, key.dark ? 0.08 : 0.6) }
                GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0) }
            }
        }
        Rectangle {
            id: well
            objectName: "well"
            anchors.fill: parent
            radius: Tokens.metrics.rButton
            visible: key.pressLook && !key.prominent
            color: key.palette_.statePressed
            layer.enabled: visible
            layer.effect: InnerShadow {
                color: Qt.rgba(0, 0, 0, 0.5)
                radius: 3
                samples: 7
                horizontalOffset: 0
                verticalOffset: 1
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
        }
        FocusRing {
            objectName: "ring"
            radius: Tokens.metrics.rButton
            on: key.focusLook && key.enabled
        }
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
