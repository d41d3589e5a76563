import QtQuick
import Pelk.Design

// Selectable items that are not buttons: a click selects, a second click within the double-click
// interval opens (equal counts), a third selects again; Return opens and Space selects. The press
// look follows the left button itself: it starts on a press (not a Control-click) and ends when the
// button comes up, the pointer leaves, or the mouse is dragged 4 or more from the press point.
// With `fills` it paints the selection and the press or hover wash; without, it shows hover by
// brightness and press by a 0.98 scale and draws no selection. The pointing hand shows over it.
// A click also gives the item the keyboard, so Return opens what the click selected; the focus
// ring shows only for focus that came by the keyboard (Tab, or an owner moving it by the arrows),
// as a click draws no ring.
// `now` gives the clock in
// milliseconds (tests set their own).
Item {
    id: item
    property real radius: Tokens.metrics.rControl
    property bool selected: false
    property bool fills: true
    property var now: function() { return Date.now() }
    property int doubleClickInterval: Qt.styleHints.mouseDoubleClickInterval
    signal select()
    signal open()

    default property alias content: body.data
    property bool hovering: false
    property bool pressing: false
    property var lastClick: null
    property point down: Qt.point(NaN, NaN)

    readonly property int shown: Environment.interactionShown
    // Its looks move between each other, except with reduce motion, and in pictures (views kept
    // still), where a fade would be caught midway as the appearance switches.
    readonly property bool fades: !Environment.reduceMotion && !Environment.motionStill
    readonly property bool dark: Environment.dark
    readonly property var palette_: Environment.palette
    readonly property bool hoverLook: hovering || shown === Environment.Hover
    readonly property bool pressLook: pressing || shown === Environment.Pressed
    // The keyboard came with a click, not by the keyboard.
    property bool clickFocus: false
    readonly property bool focusLook: (activeFocus && !clickFocus) || shown === Environment.Focused
    readonly property real brightnessLook: fills || pressLook || !hoverLook ? 0 : (dark ? 0.06 : 0.04)
    // The brightness drawn now: brightnessLook, animated.
    property real brightness: brightnessLook
    readonly property bool reduceMotion: Environment.reduceMotion
    // Into a press: motionPressSink; otherwise micro or motionHoverLift, which are the same curve
    // over the same 0.12 s, so one binding times every change of look.
    readonly property string motion: pressLook ? "motionPressSink" : "motionHoverLift"

    activeFocusOnTab: true
    // The mark lasts until the keyboard goes to another item; a window that loses and regains its
    // activation gives the focus back as it was, ring or not.
    Connections {
        target: item.Window.window
        enabled: item.clickFocus
        function onActiveFocusItemChanged() {
            const now = item.Window.window.activeFocusItem
            if (now !== null && now !== item && now !== item.Window.window.contentItem) item.clickFocus = false
        }
    }
    scale: !fills && pressLook && !reduceMotion ? 0.98 : 1
    Behavior on scale {
        enabled: item.fades
        NumberAnimation { duration: Tokens.duration(item.motion); easing: Tokens.easing(item.motion) }
    }
    Behavior on brightness {
        enabled: item.fades
        NumberAnimation { duration: Tokens.duration(item.motion); easing: Tokens.easing(item.motion) }
    }

    function click() {
        pressing = false
        clickFocus = true
        forceActiveFocus(Qt.MouseFocusReason)
        const t = now()
        if (lastClick === null || t - lastClick > doubleClickInterval) {
            lastClick = t
            select()
        } else {
            lastClick = null
            open()
        }
    }

    Keys.onReturnPressed: (event) => { open(); event.accepted = true }
    Keys.onEnterPressed: (event) => { open(); event.accepted = true }
    Keys.onSpacePressed: (event) => { select(); event.accepted = true }

    Rectangle {
        objectName: "selection"
        anchors.fill: parent
        radius: item.radius
        visible: item.fills
        color: item.selected ? item.palette_.stateSelected : "transparent"
    }
    Rectangle {
        objectName: "wash"
        anchors.fill: parent
        radius: item.radius
        visible: item.fills
        color: item.pressLook ? item.palette_.statePressed : item.hoverLook ? item.palette_.stateHover : "transparent"
        Behavior on color {
            enabled: item.fades
            ColorAnimation { duration: Tokens.duration(item.motion); easing: Tokens.easing(item.motion) }
        }
    }
    Item {
        id: body
        objectName: "body"
        anchors.fill: parent
        layer.enabled: item.brightness !== 0
        layer.effect: Brightness { amount: item.brightness }
    }
    FocusRing {
        objectName: "ring"
        radius: item.radius
        on: item.focusLook
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onEntered: { item.down = Qt.point(NaN, NaN); item.pressing = false; item.hovering = true }
        onExited: { item.hovering = false; item.down = Qt.point(NaN, NaN); item.pressing = false }
        onPressed: (m) => {
            if (m.modifiers & Qt.ControlModifier) return  // a secondary click
            item.down = Qt.point(m.x, m.y)
            item.pressing = true
        }
        onPositionChanged: (m) => {
            if (isNaN(item.down.x)) return
            if (Math.abs(m.x - item.down.x) >= 4 || Math.abs(m.y - item.down.y) >= 4) {
                item.down = Qt.point(NaN, NaN)
                item.pressing = false
            }
        }
        onReleased: { item.down = Qt.point(NaN, NaN); item.pressing = false }
        onClicked: item.click()
    }
    PointerCursor { objectName: "pointer" }
    Component.onDestruction: { pressing = false }
}
