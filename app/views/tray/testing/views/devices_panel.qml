import QtQuick
import Pelk.Design
import Pelk.Tray
import Pelk.TrayScenes

// The devices panel in a settings-wide column: this device with its name editor open, the
// person's other devices (one signed in, one signed out in three organisations, an earlier
// install), and the team shelves of the two organisations the person runs.
Rectangle {
    id: root
    width: 640
    height: panel.implicitHeight + 48
    color: Environment.palette.bg
    DevicesScene { id: scene; settle: true; scene: "mine" }
    DevicesPanel {
        id: panel
        x: 24
        y: 24
        width: 592
        devices: scene.devices
        safeguards: scene.safeguards
    }
    function find(item, name) {
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found) return found
        }
        return null
    }
    Component.onCompleted: Qt.callLater(function() {
        const self = find(panel, "tile:me")
        if (self) self.newName = "Ana's Desk at home"
    })
}
