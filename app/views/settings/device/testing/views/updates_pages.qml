import QtQuick
import Pelk.Design
import Pelk.DeviceSettings
import Pelk.DeviceSettingsScenes

// The Updates page for people to look at, one state under another: up to date and checked
// yesterday, an update ready, checking, offline, the updater's line on a copy with a feed and on
// one with none. Draw at 720x1200.
Rectangle {
    width: 720
    height: 1200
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
        Page { sceneName: "updatesSays" }
        Page { sceneName: "updatesNoFeed" }
    }
}
