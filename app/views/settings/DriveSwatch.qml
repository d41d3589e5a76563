import QtQuick
import Pelk.Design

// A drive's colour as a small rounded square, `size` a side, radius 6: the colour of its name,
// a near-black grey for a name the design system does not know (never nothing), with a 1 hairline
// inside the edge.
Rectangle {
    id: swatch
    property string colour: ""
    property real size: 16
    readonly property var known: Labels.driveColour(colour)

    width: size
    height: size
    radius: 6
    color: known !== undefined ? known : Qt.rgba(0.0863, 0.0863, 0.0863, 1)
    border.width: 1
    border.color: Environment.palette.edgeStrong
    Accessible.ignored: true
}
