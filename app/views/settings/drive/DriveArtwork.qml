import QtQuick
import Pelk.Design
import Pelk.Mounting
import Pelk.Settings

// A drive's picture on its settings page, in a 96 x 96 frame: its colour's artwork fitted, or,
// for a colour without artwork, the colour's swatch at 48. A screen reader hears the colour's
// shown name (every "-" a space) and " drive".
Item {
    id: artwork
    property string colour: ""
    readonly property string image: colour !== "" ? DriveColours.source(colour).toString() : ""
    readonly property bool hasImage: image !== "" && picture.status !== Image.Error

    implicitWidth: 96
    implicitHeight: 96
    Accessible.role: Accessible.Graphic
    Accessible.name: colour.replace(/-/g, " ") + " drive"

    Image {
        id: picture
        objectName: "artworkImage"
        anchors.fill: parent
        visible: artwork.hasImage
        source: artwork.image
        sourceSize: Qt.size(192, 192)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
    DriveSwatch {
        objectName: "artworkSwatch"
        anchors.centerIn: parent
        visible: !artwork.hasImage
        colour: artwork.colour
        size: 48
    }
}
