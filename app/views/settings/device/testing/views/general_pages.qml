import QtQuick
import Pelk.Design
import Pelk.Settings
import Pelk.DeviceSettings
import Pelk.DeviceSettingsScenes

// The General page for people to look at, side by side at the width the settings pane gives a
// page: signed in with three notice kinds and the extension on; then signed out while loading;
// then notices and the extension off with a save error. Draw at 2208x1100.
Rectangle {
    width: 2208
    height: 1100
    color: Environment.palette.bg

    component Shortcut: SettingsRow {
        title: "Open search"
        caption: "Press anywhere to search every drive"
        Tag { text: "Ctrl+Space" }
    }
    component Page: GeneralSettingsPage {
        property alias sceneName: pageScene.scene
        width: 720
        height: 1100
        live: DevicePagesScene { id: pageScene }
        shortcut: Component { Shortcut {} }
        interactive: false
    }
    Row {
        spacing: 24
        Page { sceneName: "general" }
        Page { sceneName: "generalLoading" }
        Page { sceneName: "generalOff" }
    }
}
