import QtQuick
import QtQuick.Templates as T
import Pelk.Design

// A row or tile that acts as a button, on a rounded rectangle of `radius`. With `fills` it paints
// `rest`, the selection wash when `selected`, and the press or hover wash; without, hover and press
// show by brightness and a 0.98 press scale. `hovers` lets the pointer light it; `lit` lights it
// anyway. `ring`: true forces the focus ring, false hides it, undefined follows keyboard focus.
// Its label sees Environment.rowChrome true.
T.Button {
    id: row
    property real radius: Tokens.metrics.rControl
    property bool selected: false
    property color rest: "transparent"
    property bool lit: false
    property var ring: undefined
    property bool hovers: true
    property bool fills: true

    readonly property int shown: Environment.interactionShown
    readonly property bool dark: Environment.dark
    readonly property var palette_: Environment.palette
    readonly property bool hoverLook: enabled && ((hovered && hovers) || lit || shown === Environment.Hover)
    readonly property bool pressLook: enabled && (down || shown === Environment.Pressed)
    readonly property bool ringOn: shown === Environment.Focused || ring === true || (ring === undefined && visualFocus)
    readonly property real brightness: fills || pressLook ? 0 : hoverLook ? (dark ? 0.06 : 0.04) : 0

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.6
    scale: !fills && pressLook && !Environment.reduceMotion ? 0.98 : 1
    Behavior on scale {
        enabled: !row.Environment.reduceMotion
        NumberAnimation {
            duration: Tokens.duration(row.pressLook ? "motionPressSink" : "micro")
            easing: Tokens.easing(row.pressLook ? "motionPressSink" : "micro")
        }
    }
    onContentItemChanged: if (contentItem) contentItem.Environment.rowChrome = true
    Component.onCompleted: if (contentItem) contentItem.Environment.rowChrome = true

    HoverHandler { cursorShape: row.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }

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
        }
        FocusRing {
            objectName: "ring"
            radius: row.radius
            on: row.ringOn
        }
    }

    property bool focusReported: false
    onVisualFocusChanged: {
        const report = Environment.islandFocus
        if (visualFocus && !focusReported && typeof report === "function") report(true)
        focusReported = visualFocus
    }
}
