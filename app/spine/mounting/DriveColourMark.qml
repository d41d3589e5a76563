// A drive's colour as its drive image, at `size` points (64 by default), drawn crisp at the
// screen's pixel ratio. An unknown colour shows nothing.
import QtQuick
import Pelk.Mounting

Image {
    id: mark
    property string colour: "pitch"
    property real size: 64
    width: size
    height: size
    source: DriveColours.source(colour)
    sourceSize: Qt.size(size * Screen.devicePixelRatio, size * Screen.devicePixelRatio)
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.ignored: true
}
