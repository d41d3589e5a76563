import QtQuick
import Pelk.Design

// An island arriving when it is first shown: from transparent, 12 lower and at 0.97 of its size
// about its centre, it settles to full opacity, place and size on the glide spring, starting
// `index` x 0.12 s after it appears, so islands come in one after another in their order. Under
// reduce motion or the still flag it is settled at once and nothing moves. Each instance arrives
// once: one that leaves the scene and is made again arrives again.
Item {
    id: island
    property int index: 0
    default property alias content: body.data

    readonly property bool immediate: Environment.reduceMotion || Environment.motionStill
    // Set as the island is first completed: the arrival starts then.
    property bool started: false
    readonly property real delay: index * 0.12
    // How far the arrival has come: 0 before it starts, 1 once settled (the spring may pass 1 on
    // its way there).
    property real progress_: 0
    readonly property real progress: immediate ? 1 : progress_
    readonly property Item arriving: body.children.length > 0 ? body.children[0] : null

    implicitWidth: arriving ? arriving.implicitWidth : 0
    implicitHeight: arriving ? arriving.implicitHeight : 0

    Item {
        id: body
        objectName: "body"
        width: island.width
        height: island.height
        opacity: island.progress
        y: (1 - island.progress) * 12
        scale: 0.97 + 0.03 * island.progress
        onChildrenChanged: { for (let i = 0; i < children.length; ++i) children[i].anchors.fill = body }
    }

    SequentialAnimation {
        id: arrive
        PauseAnimation { duration: Math.round(island.delay * 1000) }
        NumberAnimation {
            target: island
            property: "progress_"
            from: 0
            to: 1
            duration: Tokens.duration("motionModalIn")
            easing: Tokens.easing("motionModalIn")
        }
    }
    // Shown settled at once, an island stays so when motion is allowed again later.
    Component.onCompleted: {
        started = true
        if (immediate) progress_ = 1
        else arrive.start()
    }
}
