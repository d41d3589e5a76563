import QtQuick
import Pelk.Design

// A card floated over the window: while `shown`, a scrim over the whole of its parent that closes
// on a click around the card or Escape, and the card (the content given) centred with 24 of room
// on every side. It fades in and out along motionModalIn, at once with reduce motion.
Item {
    id: overlay
    property bool shown: false
    property var close: function() {}
    default property alias card: holder.data

    anchors.fill: parent
    visible: opacity > 0
    opacity: shown ? 1 : 0
    z: 100
    Behavior on opacity {
        enabled: !Environment.reduceMotion && !Environment.motionStill
        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
    }
    focus: shown
    Keys.onEscapePressed: overlay.close()
    // Tips of what lies under the card end with it up.
    TipCover { cover: overlay; active: overlay.shown }

    Rectangle {
        objectName: "scrim"
        anchors.fill: parent
        color: Environment.palette.overlayScrim
        MouseArea {
            anchors.fill: parent
            enabled: overlay.shown
            onClicked: overlay.close()
        }
    }
    // A click on the card, even on its text or a disabled button, stays with the card.
    MouseArea {
        objectName: "cardGround"
        x: holder.x
        y: holder.y
        width: holder.width
        height: holder.height
        enabled: overlay.shown
        acceptedButtons: Qt.AllButtons
        Accessible.ignored: true
    }
    Item {
        id: holder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
}
