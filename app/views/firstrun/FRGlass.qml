import QtQuick
import Pelk.Design

// The frosted glass behind a first-run card: the window's blurred backdrop on radius-16 glass,
// under the surface colour at 0.55 in the dark appearance and 0.86 in the light one, so the
// card's text reads over the film, its still and the plain room alike. The card is its content.
FluidGlass {
    id: glass
    radius: 16
    blending: FluidGlass.WithinWindow
    default property alias card: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Rectangle {
        objectName: "tint"
        anchors.fill: parent
        color: glass.Environment.palette.surfaceRaised
        opacity: glass.Environment.dark ? 0.55 : 0.86
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
