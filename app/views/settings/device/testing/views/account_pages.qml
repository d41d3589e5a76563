import QtQuick
import Pelk.Design
import Pelk.Settings
import Pelk.DeviceSettings
import Pelk.DeviceSettingsScenes

// The Account page for people to look at, in the frame of a settings page: signed in with its own
// device shelf (this device ringed and tagged); loading; offline with no devices listed yet;
// signed out with the note left by the last sign-out; reading the account failed. Draw at
// 1488x2500.
Rectangle {
    width: 1488
    height: 2500
    color: Environment.palette.bg

    component Page: Item {
        property alias sceneName: pageScene.scene
        width: 720
        height: content.implicitHeight + 32
        DevicePagesScene { id: pageScene; Component.onCompleted: setSoon(["accountWeb"]) }
        AccountSettingsPage {
            id: content
            x: 8
            y: 16
            width: parent.width - 16
            live: pageScene
        }
    }
    Grid {
        columns: 2
        columnSpacing: 48
        rowSpacing: 24
        Page { sceneName: "account" }
        Page { sceneName: "accountLoading" }
        Page { sceneName: "accountNoDevices" }
        Page { sceneName: "accountOffline" }
        Page { sceneName: "signedOut" }
        Page { sceneName: "accountError" }
    }
}
