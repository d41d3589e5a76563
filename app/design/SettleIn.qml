import QtQuick
import Qt5Compat.GraphicalEffects
import Pelk.Design

// A row arriving: invisible and blurred (radius 6) until, once on screen, it fades and sharpens
// along motionSettleIn after min(step, 6) x 0.04 + `lead` seconds, the step being `index`
// (`perRow`) or index / 2 rounded down. With reduce motion or motionStill it shows at once.
Item {
    id: row
    property int index: 0
    property bool perRow: true
    property real lead: 0
    property bool shown: false
    default property alias content: body.data

    readonly property bool immediate: Environment.reduceMotion || Environment.motionStill
    readonly property real delay: Math.min(perRow ? index : Math.trunc(index / 2), 6) * 0.04 + lead
    readonly property bool drawnFull: shown || immediate

    implicitWidth: body.childrenRect.width
    implicitHeight: body.childrenRect.height

    Item {
        id: body
        anchors.fill: parent
        opacity: row.drawnFull ? row.progress_ : 0
        layer.enabled: !row.drawnFull || row.progress_ < 1
        layer.effect: FastBlur { radius: 6 * (1 - (row.drawnFull ? row.progress_ : 0)); transparentBorder: true }
    }
    // The arrival's progress, run by the animation below; 1 once settled or when shown at once.
    property real progress_: immediate ? 1 : 0

    SequentialAnimation {
        id: arrive
        PauseAnimation { duration: row.delay * 1000 }
        ScriptAction { script: row.shown = true }
        NumberAnimation {
            target: row
            property: "progress_"
            from: 0
            to: 1
            duration: Tokens.duration("motionSettleIn")
            easing: Tokens.easing("motionSettleIn")
        }
    }
    Component.onCompleted: if (!immediate) arrive.start()
}
