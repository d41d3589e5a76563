import QtQuick
import Pelk.Design
import Pelk.Tray
import Pelk.TrayScenes

// The devices panel with computers enrolled under one name: this device and two more of the
// person's, all "vm", and two of a colleague's, "vm" and "VM", on the team shelf; each but this
// device (its tag sets it apart) says when it was added.
Rectangle {
    width: 640
    height: panel.implicitHeight + 48
    color: Environment.palette.bg
    DevicesScene { id: scene; settle: true; scene: "twins" }
    DevicesPanel {
        id: panel
        x: 24
        y: 24
        width: 592
        devices: scene.devices
        safeguards: scene.safeguards
    }
}
