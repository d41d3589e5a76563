import QtQuick
import Pelk.Design
import Pelk.Relocation
import Pelk.RelocationScenes

// Every alert of the move offer, two to a row, as its window draws it.
Rectangle {
    color: Environment.palette.bg
    RelocationScene { id: scene }
    Grid {
        x: 16
        y: 16
        columns: 2
        spacing: 16
        Repeater {
            model: scene.alerts
            AlertPanel {
                required property var modelData
                width: 440
                alert: modelData
            }
        }
    }
}
