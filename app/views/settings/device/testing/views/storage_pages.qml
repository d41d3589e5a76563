import QtQuick
import Pelk.Design
import Pelk.DeviceSettings
import Pelk.DeviceSettingsScenes

// The Storage page for people to look at: this device's disk as the default with the limit
// between two stops; the default away, some disks left out, the limit held and the engine's
// problem with its take-over; nine drives with their filter. Draw at 2208x1200.
Rectangle {
    width: 2208
    height: 1200
    color: Environment.palette.bg

    component Page: StorageSettingsPage {
        property alias sceneName: pageScene.scene
        width: 720
        height: 1200
        live: DevicePagesScene { id: pageScene }
        interactive: false
    }
    Row {
        spacing: 24
        Page { sceneName: "storage" }
        Page { sceneName: "storageAway" }
        Page { sceneName: "storageManyDrives" }
    }
}
