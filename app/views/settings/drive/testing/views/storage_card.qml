import QtQuick
import Pelk.Design
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// The storage card, 680 wide, four ways: a drive with a limit of its own dragged below its cache
// (the save row says what it clears); one sharing the automatic limit on a nearly full disk, its
// kept-offline folders and waiting files in the legend; one still measuring; and one whose disk is
// away, a long disk name beside its tag; and, 420 wide (the narrowest window's column), a drive with
// a right-to-left name and disk whose save is on its way. Draw at 720x2000.
Rectangle {
    width: 720
    height: 2000
    color: Environment.palette.bg
    readonly property real billion: 1000000000
    readonly property ScriptedDriveService scripted: ScriptedDriveService {}
    readonly property ScriptedDriveService held: ScriptedDriveService { holding: true }

    Column {
        x: 20
        y: 20
        spacing: 20
        DriveStorageCard {
            id: own
            width: 680
            service: scripted
            drive: DriveSamples.drive({ name: "Footage", appDefault: "Home", used: 48 * billion, free: 300 * billion,
                                        keptOffline: 12 * billion, waitingBytes: 3 * billion, waitingFiles: 14,
                                        diskTotal: 1000 * billion, sharedLimitGB: 60, ownLimitGB: 80, maxLimitGB: 300,
                                        keptFolders: 2, storePath: "~/.local/share/pelkDrive/drives/footage" })
            Component.onCompleted: model.setGB(30)
        }
        DriveStorageCard {
            width: 680
            service: scripted
            drive: DriveSamples.drive({ name: "Footage", appDefault: "Home", used: 20 * billion, free: 6 * billion,
                                        keptOffline: 30 * billion, waitingBytes: 1 * billion, waitingFiles: 1,
                                        diskTotal: 500 * billion, sharedLimitGB: 60, maxLimitGB: 26, diskLow: true,
                                        keptFolders: 1, location: { name: "Field SSD", total: 500 * billion, isInternal: false } })
        }
        DriveStorageCard {
            width: 680
            service: scripted
            drive: DriveSamples.drive({ name: "Footage", appDefault: "Home", measuring: true, sharedLimitGB: 60, maxLimitGB: 60 })
        }
        DriveStorageCard {
            width: 680
            service: scripted
            drive: DriveSamples.drive({ name: "Footage", appDefault: "Home", sharedLimitGB: 60, maxLimitGB: 60, locationMissing: true,
                                        location: { name: "Archive disk of the studio's second room", isInternal: false, connected: false } })
        }
        DriveStorageCard {
            width: 420
            service: held
            drive: DriveSamples.drive({ name: "صور العائلة", appDefault: "Home", used: 20 * billion, free: 100 * billion,
                                        keptOffline: 5 * billion, diskTotal: 250 * billion, sharedLimitGB: 60,
                                        ownLimitGB: 40, maxLimitGB: 100, keptFolders: 3,
                                        location: { name: "قرص الأرشيف", total: 250 * billion, isInternal: false } })
            Component.onCompleted: { model.setGB(10); model.save() }
        }
    }
}
