import QtQuick
import Qt5Compat.GraphicalEffects
import Pelk.Design

// An island stepping out of the way towards one edge of the window: `shown` (0 hidden, 1 in view;
// the caller animates it) sets its opacity, and the rest of the way to 1 blurs it by up to 6 and
// moves it up to 12 towards `edge`. Under reduce motion only the opacity follows. It takes the
// pointer only while more than half shown, so a retreating island stops catching clicks before it
// is gone; the shell gives the island's own size (or lets the island's implicit size stand).
//
// Pointer events are held back by leaving the content disabled while half hidden or less, so its
// controls draw their disabled look in that half of the fade.
Item {
    id: aside
    property real shown: 1
    property int edge: Qt.TopEdge
    default property alias content: body.data

    readonly property bool reduceMotion: Environment.reduceMotion
    readonly property real travel: reduceMotion ? 0 : (1 - shown) * 12
    readonly property real blur: reduceMotion ? 0 : (1 - shown) * 6
    readonly property bool takesHits: shown > 0.5
    readonly property point offset: edge === Qt.LeftEdge ? Qt.point(-travel, 0)
                                  : edge === Qt.RightEdge ? Qt.point(travel, 0)
                                  : edge === Qt.BottomEdge ? Qt.point(0, travel)
                                  : Qt.point(0, -travel)
    readonly property Item island: body.children.length > 0 ? body.children[0] : null

    implicitWidth: island ? island.implicitWidth : 0
    implicitHeight: island ? island.implicitHeight : 0

    Item {
        id: body
        objectName: "body"
        width: aside.width
        height: aside.height
        x: aside.offset.x
        y: aside.offset.y
        opacity: aside.shown
        enabled: aside.takesHits
        layer.enabled: aside.blur > 0
        layer.effect: FastBlur { objectName: "blur"; radius: aside.blur; transparentBorder: true }
        onChildrenChanged: { for (let i = 0; i < children.length; ++i) children[i].anchors.fill = body }
    }
}
