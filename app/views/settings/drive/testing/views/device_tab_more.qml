import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// The On this device tab three more ways: moves still to come (the coming-soon form) with no cache
// to clear and the kept list loading; a long drive name on long disk names, the grid open, a
// clearing confirmed and running; and, 420 wide (the narrowest window's column), a drive and disks
// with right-to-left names, the grid open in one column. Draw at 1900x2000.
Rectangle {
    id: scene
    width: 1900
    height: 2000
    color: Environment.palette.bg
    readonly property real gb: 1000000000
    readonly property ScriptedDriveService soonService: ScriptedDriveService { soonNames: ["driveMove"] }
    readonly property ScriptedDriveService held: ScriptedDriveService { holding: true; confirmsOwn: false }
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
            service: scene.soonService
            showKept: true
            drive: DriveSamples.drive({ name: "Footage", appDefault: "Home", diskTotal: 1000 * scene.gb, used: 0, keptOffline: 0,
                                        free: 300 * scene.gb, sharedLimitGB: 60, maxLimitGB: 300, kept: { kind: "loading" } })
        }
        DriveDeviceTab {
            x: 740
            y: 20
            width: 680
            context: DriveSamples.context({})
            service: scene.held
            choosing: true
            drive: DriveSamples.drive({ name: "Documentary footage of the second season, north studio", appDefault: "Internal disk of this computer",
                                        diskTotal: 1000 * scene.gb, appDefaultFree: 300 * scene.gb, used: 48 * scene.gb, keptOffline: 2 * scene.gb,
                                        free: 300 * scene.gb, sharedLimitGB: 60, maxLimitGB: 300, mountWhenComputerStarts: true,
                                        otherDisks: [{ name: "Archive disk of the studio's second room, shelf three", free: 1200 * scene.gb, total: 4000 * scene.gb, isInternal: false }],
                                        kept: { kind: "loaded", folders: [] } })
            Component.onCompleted: { model.clearCache(); confirmer.answer("verb") }
        }
        DriveDeviceTab {
            x: 1460
            y: 20
            width: 420
            context: DriveSamples.context({})
            service: scene.scripted
            drive: DriveSamples.drive({ name: "صور العائلة", appDefault: "القرص الداخلي", diskTotal: 250 * scene.gb, appDefaultFree: 100 * scene.gb,
                                        used: 20 * scene.gb, keptOffline: 5 * scene.gb, free: 100 * scene.gb, sharedLimitGB: 60, maxLimitGB: 100,
                                        location: { name: "قرص الأرشيف", free: 900 * scene.gb, total: 2000 * scene.gb, isInternal: false },
                                        kept: { kind: "loaded", folders: [{ id: "a", name: "الصيف", bytes: 5 * scene.gb }] } })
        }
    }
}
