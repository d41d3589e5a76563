import QtQuick
import Pelk.Design

// The pointer's cursor over the item it fills (its parent): `cursor` while `active` and the
// pointer is inside, the arrow once it leaves, when `active` turns off while inside, and when the
// item goes away (hidden or destroyed) while inside. `inside` follows the pointer, false at first.
// It takes no clicks and hides no hover from what lies below.
Item {
    id: pointer
    property int cursor: Qt.PointingHandCursor
    property bool active: true
    readonly property alias inside: state_.inside

    anchors.fill: parent

    QtObject {
        id: state_
        property bool inside: false
    }

    HoverHandler {
        id: hover
        cursorShape: pointer.active ? pointer.cursor : Qt.ArrowCursor
        onHoveredChanged: {
            if (hovered) {
                state_.inside = true
            } else if (state_.inside) {
                state_.inside = false
                Pointer.show(pointer, Qt.ArrowCursor)
            }
        }
        // On every move over the item, as the window may still hold an arrow set while it was gone.
        onPointChanged: {
            if (!hovered) return
            state_.inside = true
            if (pointer.active) Pointer.show(pointer, pointer.cursor)
        }
    }

    // Gone while the pointer is over it: nothing will tell the window to drop the hand.
    function leave() {
        if (!state_.inside) return
        state_.inside = false
        Pointer.show(pointer, Qt.ArrowCursor)
    }
    onVisibleChanged: if (!visible) leave()
    onActiveChanged: if (state_.inside) Pointer.show(pointer, active ? cursor : Qt.ArrowCursor)
    Component.onDestruction: leave()
}
