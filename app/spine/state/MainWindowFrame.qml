import QtQuick
import Pelk.Design

// What the main window holds: its ground in the appearance's page colour, which is also what its
// glass surfaces blur, and the main window's view over it, made with `properties` (the objects
// the program hands the view).
Item {
    id: frame
    property url content
    property var properties: ({})

    Environment.glassBackdrop: ground

    Rectangle {
        id: ground
        anchors.fill: parent
        color: frame.Environment.palette.bg
    }

    Loader {
        id: view
        anchors.fill: parent
    }
    Component.onCompleted: if (frame.content.toString() !== "") view.setSource(frame.content, frame.properties)
}
