import QtQuick
import Pelk.Design
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// The storage bar on a 600-wide strip: measuring (the trough alone); a drive with its own limit
// and headroom, kept-offline and waiting files on a disk with other things on it; a cache above
// its limit (the marker inside the cache); a nearly full disk with a tiny waiting figure raised to
// 4 points; and a drive without a limit. Draw at 640x330.
Rectangle {
    width: 640
    height: 330
    color: Environment.palette.bg
    readonly property real billion: 1000000000

    Column {
        x: 20
        y: 15
        spacing: 24
        StorageBar {
            width: 600
            measuring: true
            model: DriveSamples.drive({ used: 100 * billion, free: 400 * billion }).storage(200)
        }
        StorageBar {
            width: 600
            editable: true
            maxGB: 400
            gb: 200
            model: DriveSamples.drive({ used: 100 * billion, free: 300 * billion, keptOffline: 40 * billion, waitingBytes: 20 * billion,
                                        diskTotal: 1000 * billion }).storage(200)
        }
        StorageBar {
            width: 600
            gb: 50
            model: DriveSamples.drive({ used: 200 * billion, free: 300 * billion, diskTotal: 1000 * billion }).storage(50)
        }
        StorageBar {
            width: 600
            gb: 100
            model: DriveSamples.drive({ used: 90 * billion, free: 8 * billion, waitingBytes: 0.2 * billion, keptOffline: 30 * billion,
                                        diskTotal: 1000 * billion }).storage(100)
        }
        StorageBar {
            width: 600
            model: DriveSamples.drive({ used: 100 * billion, free: 400 * billion, diskTotal: 1000 * billion }).storage(null)
        }
    }
}
