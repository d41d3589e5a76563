import QtQuick
import Pelk.Design
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// Disk tiles as a disk grid shows them: the home disk selected (its mount point exists), an
// external disk not selected, a disk that is not connected, and one with a long name and no total;
// under them three stat figures, the last still measuring. Draw at 700x300.
Rectangle {
    width: 700
    height: 300
    color: Environment.palette.bg
    readonly property real billion: 1000000000

    Grid {
        x: 20
        y: 20
        columns: 2
        spacing: 12
        DiskTile {
            width: 320
            selected: true
            disk: DriveSamples.disk({ name: "Home", free: 212 * billion, total: 500 * billion, path: "/" })
        }
        DiskTile {
            width: 320
            disk: DriveSamples.disk({ name: "Studio SSD", free: 1200 * billion, total: 2000 * billion, isInternal: false })
        }
        DiskTile {
            width: 320
            missing: true
            disk: DriveSamples.disk({ name: "Archive", free: 80 * billion, total: 1000 * billion, isInternal: false,
                                      connected: false })
        }
        DiskTile {
            width: 320
            disk: DriveSamples.disk({ name: "The long-named scratch disk of the edit suite", free: 3 * billion,
                                      isInternal: false })
        }
    }
    Row {
        x: 20
        y: 200
        spacing: 32
        StatFigure { value: "38.2 GB"; tint: Environment.palette.residencyOnThisMac; line: "cache" }
        StatFigure { value: "4 GB"; tint: Environment.palette.residencyKeptOffline; line: "kept offline" }
        StatFigure { tint: Environment.palette.transferUploading; line: "waiting to upload" }
    }
}
