import QtQuick
import Pelk.Design

// What the main window holds: its ground in the appearance's page colour, which is also what its
// glass surfaces blur, and the main window's view over it.
Item {
    id: frame
    property url content

    Environment.glassBackdrop: ground

    Rectangle {
        id: ground
        anchors.fill: parent
        color: frame.Environment.palette.bg
    }

    Loader {
        anchors.fill: parent
        source: frame.content
    }
}
