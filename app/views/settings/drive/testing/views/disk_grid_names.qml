import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// The On this device tab opened to choose a disk, 680 wide, with the disks a person names
// themselves: a disk mounted at /srv/data under a long label, a stick labelled in a right-to-left
// script, and this device's own disk. Draw at 720x900.
Rectangle {
    id: scene
    width: 720
    height: 900
    color: Environment.palette.bg
    readonly property real gb: 1000000000
    readonly property ScriptedDriveService scripted: ScriptedDriveService {}
    ConfirmHost { id: confirmer }

    Item {
        anchors.fill: parent
        ViewEnvironment.confirmHost: confirmer

        DriveDeviceTab {
            x: 20
            y: 20
            width: 680
            context: DriveSamples.context({})
            service: scene.scripted
            choosing: true
            drive: DriveSamples.drive({ name: "Footage", appDefault: "Home", appDefaultFree: 300 * scene.gb, diskTotal: 1000 * scene.gb,
                                        otherDisks: [{ name: "Colour grading scratch array of the second edit suite", free: 3400 * scene.gb,
                                                       total: 8000 * scene.gb, isInternal: true, path: "/srv/data" },
                                                     { name: "أرشيف التصوير", free: 120 * scene.gb, total: 256 * scene.gb,
                                                       isInternal: false, path: "/run/media/ana/أرشيف التصوير" }],
                                        used: 48 * scene.gb, free: 300 * scene.gb, keptOffline: 12 * scene.gb, sharedLimitGB: 60,
                                        maxLimitGB: 300, mountWhenISignIn: true,
                                        kept: { kind: "loaded", folders: [] } })
        }
    }
}
