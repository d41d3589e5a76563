import QtQuick

// For pictures: a drag of files held still over the middle of its parent, as the toolkit delivers
// one, from the moment the picture's window shows.
Item {
    anchors.centerIn: parent
    width: 4
    height: 4
    Drag.keys: ["text/uri-list"]
    Drag.mimeData: ({ "text/uri-list": "file:///tmp/cut.mov" })
    Drag.dragType: Drag.Internal
    Drag.hotSpot: Qt.point(2, 2)
    Drag.active: Window.window !== null && Window.window.visible
}
