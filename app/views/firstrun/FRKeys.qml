import QtQuick

// A card's key area, at most 336 wide and centred: the primary key (an FRKey or FRBusyKey) filling
// the width, then the quiet keys side by side, 4 apart, 8 below it. Either part is left out when
// none of its keys is shown, so a card with quiet keys only starts them at the top.
Item {
    id: keys
    default property alias primary: primarySlot.data
    property alias quiet: quietRow.data
    readonly property real keysWidth: Math.min(336, width)
    readonly property Item primaryKey: {
        for (let i = 0; i < primarySlot.children.length; ++i) {
            if (primarySlot.children[i].visible) return primarySlot.children[i]
        }
        return null
    }
    readonly property bool hasPrimary: primaryKey !== null
    readonly property bool hasQuiet: {
        for (let i = 0; i < quietRow.children.length; ++i) {
            if (quietRow.children[i].visible) return true
        }
        return false
    }

    implicitWidth: 336
    implicitHeight: (hasPrimary ? primarySlot.height : 0) + (hasPrimary && hasQuiet ? 8 : 0)
                    + (hasQuiet ? quietRow.implicitHeight : 0)

    Item {
        id: primarySlot
        objectName: "primary"
        anchors.horizontalCenter: parent.horizontalCenter
        width: keys.keysWidth
        height: keys.primaryKey ? keys.primaryKey.implicitHeight : 0
        onChildrenChanged: { for (let i = 0; i < children.length; ++i) children[i].width = Qt.binding(() => primarySlot.width) }
    }
    Row {
        id: quietRow
        objectName: "quiet"
        anchors.horizontalCenter: parent.horizontalCenter
        y: keys.hasPrimary ? primarySlot.height + 8 : 0
        spacing: 4
    }
}
