import QtQuick
import Pelk.Design

// The tray's hairline: 1 high in the rule colour (edge), inset 8 at each side.
Item {
    implicitWidth: 440
    implicitHeight: 1
    height: 1
    Rectangle {
        objectName: "line"
        x: 8
        width: parent.width - 16
        height: 1
        color: parent.Environment.palette.edge
    }
}
