import QtQuick
import QtQuick.Templates as T
import Pelk.Design

// A row or tile that acts as a button, on a rounded rectangle of `radius`. With `fills` it paints
// `rest`, the selection wash when `selected`, and the press or hover wash; without, hover lightens
// it (brightness) and a press sinks it to 0.98. `hovers` lets the pointer light it; `lit` lights it
// anyway. `ring`: true forces the focus ring, false hides it, undefined follows keyboard focus.
// Its label sees Environment.rowChrome true. The pointing hand shows over it while it is enabled.
T.Button {
    id: row
    // Qt Quick lists a Press action on a button for assistive tools but does nothing when one runs
    // it: a screen reader's press is a click here. The row answers tools itself (AccessibleKeys),
    // so one drawn disabled (a refused choice, say) is disabled for them too and offers no press,
    // and the texts it holds are still read as its parts.
    Accessible.onPressAction: if (row.enabled) row.clicked()
    readonly property bool answersToolsItself: true
    readonly property bool toolsReadItsParts: true
    property real radius: Tokens.metrics.rControl
    property bool selected: false
    property color rest: "transparent"
    property bool lit: false
    property var ring: undefined
    property bool hovers: true
    property bool fills: true

    readonly property int shown: Environment.interactionShown
    // Its looks move between each other, except with reduce motion, and in pictures (views kept
    // still), where a fade would be caught midway as the appearance switches.
    readonly property bool fades: !Environment.reduceMotion && !Environment.motionStill
    readonly property bool dark: Environment.dark
    readonly property bool reduceMotion: Environment.reduceMotion
    readonly property var palette_: Environment.palette
    readonly property bool hoverLook: enabled && ((hovered && hovers) || lit || shown === Environment.Hover)
    readonly property bool pressLook: enabled && (down || shown === Environment.Pressed)
    readonly property bool ringOn: shown === Environment.Focused || ring === true || (ring === undefined && visualFocus)
    readonly property real brightnessLook: fills || pressLook ? 0 : hoverLook ? (dark ? 0.06 : 0.04) : 0
    // The brightness drawn now: brightnessLook, animated.
    property real brightness: brightnessLook
    // Into a press: motionPressSink; otherwise micro or motionHoverLift, which are the same curve
    // over the same 0.12 s, so one binding times every change of look.
    readonly property string motion: pressLook ? "motionPressSink" : "motionHoverLift"

    // As large as its label (the template alone gives none), so a row button sizes to its row.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.6
    scale: !fills && pressLook && !reduceMotion ? 0.98 : 1
    Behavior on scale {
        enabled: row.fades
        NumberAnimation { duration: Tokens.duration(row.motion); easing: Tokens.easing(row.motion) }
    }
    Behavior on brightness {
        enabled: row.fades
        NumberAnimation { duration: Tokens.duration(row.motion); easing: Tokens.easing(row.motion) }
    }

    // Without fills the label is all there is to brighten.
    Component { id: labelBrightness; Brightness { amount: row.brightness } }
    function dress(item) {
        if (!item) return
        item.Environment.rowChrome = true
        item.layer.effect = labelBrightness
        item.layer.enabled = Qt.binding(function() { return row.brightness !== 0 })
    }
    onContentItemChanged: dress(contentItem)
    Component.onCompleted: {
        dress(contentItem)
        AccessibleKeys.take(row)
    }

    PointerCursor { active: row.enabled }

    background: Item {
        Rectangle {
            objectName: "rest"
            anchors.fill: parent
            radius: row.radius
            visible: row.fills
            color: row.rest
        }
        Rectangle {
            objectName: "selection"
            anchors.fill: parent
            radius: row.radius
            visible: row.fills
            color: row.selected ? row.palette_.stateSelected : "transparent"
        }
        Rectangle {
            objectName: "wash"
            anchors.fill: parent
            radius: row.radius
            visible: row.fills
            color: row.pressLook ? row.palette_.statePressed : row.hoverLook ? row.palette_.stateHover : "transparent"
            Behavior on color {
                enabled: row.fades
                ColorAnimation { duration: Tokens.duration(row.motion); easing: Tokens.easing(row.motion) }
            }
        }
    }
    FocusRing {
        objectName: "ring"
        radius: row.radius
        on: row.ringOn
    }

    property bool focusReported: false
    onVisualFocusChanged: {
        const report = Environment.islandFocus
        if (visualFocus && !focusReported && typeof report === "function") report(true)
        focusReported = visualFocus
    }
}
