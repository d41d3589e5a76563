import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// The On this device tab, 680 wide, three ways side by side: signed out, on a custom location, the
// kept folders shown with a mount switch just set; offline, opened to choose a disk with the grid
// open and an unplugged disk last, after a pick was answered; and measuring, a move being checked.
// Draw at 2160x2000.
Rectangle {
    id: scene
    width: 2160
    height: 2000
    color: Environment.palette.bg
    readonly property real gb: 1000000000
    readonly property ScriptedDriveService scripted: ScriptedDriveService {}
    readonly property ScriptedDriveService answering: ScriptedDriveService {}
    function drive(fields) {
        return DriveSamples.drive(Object.assign({ name: "Footage", appDefault: "Home", appDefaultFree: 300 * gb, diskTotal: 1000 * gb,
                                                  otherDisks: [{ name: "Field SSD", free: 820 * gb, total: 1000 * gb, isInternal: false },
                                                               { name: "Archive", free: 1200 * gb, total: 4000 * gb, isInternal: false }],
                                                  used: 48 * gb, free: 300 * gb, keptOffline: 12 * gb, sharedLimitGB: 60,
                                                  maxLimitGB: 300, mountWhenISignIn: true }, fields))
    }
    ConfirmHost { id: confirmer }

    Item {
        anchors.fill: parent
        ViewEnvironment.confirmHost: confirmer

        DriveDeviceTab {
            x: 20
            y: 20
            width: 680
            context: DriveSamples.context({ signedIn: false, online: false })
            service: scene.scripted
            showKept: true
            drive: scene.drive({ location: { name: "Field SSD", free: 820 * gb, total: 1000 * gb, isInternal: false },
                                 kept: { kind: "loaded", folders: [
                                     { id: "a", name: "Raw footage", bytes: 8 * scene.gb },
                                     { id: "b", name: "Edits", bytes: 3.2 * scene.gb, waitingForSpace: "Waiting for 2 GB of room on Field SSD." },
                                     { id: "c", name: "Sound", bytes: 0.8 * scene.gb } ] } })
            Component.onCompleted: {
                scene.scripted.script("setMountWhen", "done", "Saved on this device only.")
                model.setMount(true, true)
            }
        }
        DriveDeviceTab {
            x: 740
            y: 20
            width: 680
            context: DriveSamples.context({ online: false })
            service: scene.answering
            choosing: true
            drive: scene.drive({ location: { name: "Old USB", free: 0, isInternal: false, connected: false }, locationMissing: true,
                                 kept: { kind: "loaded", folders: [ { id: "a", name: "Raw footage", bytes: 12 * scene.gb } ] } })
            Component.onCompleted: {
                scene.answering.script("checkMove", "failed", "Plug in the disk you want, and it shows up here to choose. Nothing moved.")
                model.pick(3)
            }
        }
        DriveDeviceTab {
            x: 1460
            y: 20
            width: 680
            context: DriveSamples.context({})
            service: scene.scripted
            drive: scene.drive({ measuring: true, movingTo: "Archive", location: { name: "Field SSD", free: 820 * gb, total: 1000 * gb, isInternal: false } })
        }
    }
}
