import QtQuick
import Qt5Compat.GraphicalEffects
import Pelk.Design

// An item's picture within a rounded rectangle of `radius`: the picture `provider` answers for
// the item (a function from the item to an image URL; none, or an empty answer, leaves the
// placeholder), asked again when the item's poster key changes, else a placeholder of `tint`
// washed faint with the item's kind symbol. The picture fills the frame (cropped), or fits it
// when `letterbox`; `quiet` leaves the placeholder's symbol out.
Item {
    id: poster
    property var item
    property color tint: "grey"
    property real radius: 6
    property bool letterbox: false
    property bool quiet: false
    property var provider: null
    readonly property string key: item ? item.id + "-" + item.isOnDevice : ""
    readonly property bool read: picture.status === Image.Ready

    Rectangle {
        objectName: "placeholder"
        anchors.fill: parent
        radius: poster.radius
        color: Qt.rgba(poster.tint.r, poster.tint.g, poster.tint.b, 0.18)
        visible: !poster.read
        Symbol {
            visible: !poster.quiet && poster.item !== undefined
            name: poster.item ? poster.item.symbol : ""
            width: Math.min(24, parent.width / 2)
            height: width
            anchors.centerIn: parent
            color: poster.tint
        }
    }
    Image {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        asynchronous: true
        fillMode: poster.letterbox ? Image.PreserveAspectFit : Image.PreserveAspectCrop
        source: poster.key !== "" && typeof poster.provider === "function" ? (poster.provider(poster.item) || "") : ""
        visible: false
    }
    Rectangle {
        id: shape
        anchors.fill: parent
        radius: poster.radius
        visible: false
    }
    OpacityMask {
        anchors.fill: parent
        source: picture
        maskSource: shape
        visible: poster.read
    }
}
