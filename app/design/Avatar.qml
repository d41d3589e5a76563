import QtQuick
import Qt5Compat.GraphicalEffects
import Pelk.Design

// A person's mark, `size` across: a quietFillStrong circle with the initials of `name` (title2
// from 64 up, caption below, medium weight, ink2), or the picture at `picture` once it has
// arrived (filled, clipped to the circle), outlined inside its edge in edgeStrong.
Item {
    id: avatar
    property string name
    property url picture
    property real size: 32
    readonly property alias initialsText: initials

    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: avatar.Environment.palette.quietFillStrong
    }
    Text {
        id: initials
        anchors.centerIn: parent
        visible: image.status !== Image.Ready
        text: Labels.initials(avatar.name)
        textFormat: Text.PlainText
        readonly property font style: Tokens.textStyle(avatar.size >= 64 ? "title2" : "caption")
        font.family: style.family
        font.pixelSize: style.pixelSize
        font.weight: Font.Medium
        color: avatar.Environment.palette.ink2
    }
    Image {
        id: image
        anchors.fill: parent
        visible: false
        source: avatar.picture
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
    }
    OpacityMask {
        anchors.fill: parent
        visible: image.status === Image.Ready
        source: image
        maskSource: Rectangle { width: avatar.size; height: avatar.size; radius: avatar.size / 2 }
    }
    Rectangle {
        objectName: "outline"
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: avatar.Environment.palette.edgeStrong
    }
}
