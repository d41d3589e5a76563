import QtQuick
import Pelk.Design
import Pelk.Tray
import Pelk.TrayScenes

// The devices panel in a settings-wide column during a gateway outage: the list could not be
// loaded, and beneath that note what the same outage keeps of this device's saves.
Rectangle {
    width: 640
    height: panel.implicitHeight + 48
    color: Environment.palette.bg
    DevicesScene { id: scene; settle: true; scene: "outage" }
    DevicesPanel {
        id: panel
        x: 24
        y: 24
        width: 592
        devices: scene.devices
        safeguards: scene.safeguards
    }
}
