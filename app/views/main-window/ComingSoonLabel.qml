import QtQuick
import Pelk.Design

// A verb key that is not offered yet: while `soon`, a "Coming soon" tag stands before the key and
// the key is disabled, so its action cannot run; otherwise the key alone, as the caller made it.
// The caller sets the row's spacing and alignment (the key is its one child).
Row {
    id: label
    property bool soon: true
    default property alias key: keySlot.data
    readonly property alias tag: tag

    Tag {
        id: tag
        objectName: "soonTag"
        visible: label.soon
        text: "Coming soon"
        anchors.verticalCenter: parent.verticalCenter
    }
    // Disabling the slot disables the key inside it without touching the key's own binding.
    Item {
        id: keySlot
        objectName: "keySlot"
        enabled: !label.soon
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
        width: implicitWidth
        height: implicitHeight
        anchors.verticalCenter: parent.verticalCenter
    }
}
