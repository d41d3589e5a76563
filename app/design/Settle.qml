import QtQuick
import Pelk.Design

// A view acknowledging a change: when `value` changes and `done(old, new)` says yes (or on
// appearing, with `onAppear` and motionStill off), it jumps to the dipped frame (scale 0.9, 1 with
// reduce motion; opacity 0.5) and settles back along `micro`. Environment.settleShown pins it to a
// frame instead.
Item {
    id: settle
    property var value
    property var done: function(oldValue, newValue) { return oldValue !== newValue }
    property bool onAppear: false
    property int beat: 0
    default property alias content: body.data

    readonly property int pinned: Environment.settleShown
    readonly property real dipScale: Environment.reduceMotion ? 1 : 0.9
    property real phase: 0  // 1 at the dipped frame, 0 at rest
    property var previous
    property bool ready: false

    implicitWidth: body.childrenRect.width
    implicitHeight: body.childrenRect.height

    Item {
        id: body
        anchors.fill: parent
        readonly property real p: settle.pinned === Environment.Start ? 1 : settle.pinned === Environment.Rest ? 0 : settle.phase
        scale: 1 - (1 - settle.dipScale) * p
        opacity: 1 - 0.5 * p
    }

    NumberAnimation {
        id: back
        target: settle
        property: "phase"
        from: 1
        to: 0
        duration: Tokens.duration("micro")
        easing: Tokens.easing("micro")
    }
    onBeatChanged: { back.stop(); phase = 1; back.start() }
    onValueChanged: {
        if (ready && done(previous, value)) beat += 1
        previous = value
    }
    Component.onCompleted: {
        previous = value
        ready = true
        if (onAppear && !Environment.motionStill) beat += 1
    }
}
