import QtQuick
import Pelk.Design
import Pelk.DeviceSettings
import Pelk.DeviceSettingsScenes

// The Updates page for people to look at, one state under another: up to date and checked
// yesterday, an update ready, checking, and offline. Draw at 720x800.
Rectangle {
    width: 720
    height: 800
    color: Environment.palette.bg

    component Page: UpdatesSettingsPage {
        property alias sceneName: pageScene.scene
        width: 720
        height: 200
        live: DevicePagesScene { id: pageScene }
        interactive: false
    }
    Column {
        Page { sceneName: "updatesUpToDate" }
        Page { sceneName: "updatesReady" }
        Page { sceneName: "updatesChecking" }
        Page { sceneName: "updatesOffline" }
    }
}
