import QtQuick
import Pelk.Design
import Pelk.Settings
import Pelk.DeviceSettings
import Pelk.DeviceSettingsScenes

// The General page with notices off after "Open Notifications" on a desktop that has nothing to
// open them with: the foot notice says so. Draw at 720x1100.
Rectangle {
    width: 720
    height: 1100
    color: Environment.palette.bg

    GeneralSettingsPage {
        id: page
        width: 720
        height: 1100
        live: DevicePagesScene { id: pageScene; scene: "generalOff" }
        shortcut: Component {
            SettingsRow {
                title: "Open search"
                caption: "Press anywhere to search every drive"
                Tag { text: "Ctrl+Shift+Space" }
            }
        }
        interactive: false
        Component.onCompleted: {
            pageScene.answerNext("openSystemSettings", "failed",
                                 "PELK DRIVE can\u2019t open Notifications on this desktop. Look for them in your desktop\u2019s settings.")
            page.openPlace("notifications")
        }
    }
}
