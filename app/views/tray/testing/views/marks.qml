import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Tray

// The drawn marks of the tray, for its golden images: residency rings at no, a quarter, half and
// full progress, paused, and the bare failure and remote-upload forms; the stalled triangle; bars
// in their tints; and a group's chevron closed and turned for an open group.
Rectangle {
    width: 320
    height: 120
    color: Environment.palette.bg
    Column {
        x: 12
        y: 12
        spacing: 16
        Row {
            spacing: 16
            ResidencyMark { badge: "uploading"; progress: 0 }
            ResidencyMark { badge: "uploading"; progress: 0.25 }
            ResidencyMark { badge: "downloading"; progress: 0.5 }
            ResidencyMark { badge: "downloading"; progress: 0.5; paused: true }
            ResidencyMark { badge: "remoteUpload"; progress: 0.75 }
            ResidencyMark { badge: "pinned" }
            ResidencyMark { badge: "failed" }
            Symbol { width: 16; height: 16; name: "exclamationmark.triangle"; color: Environment.palette.signalWarning }
        }
        Row {
            spacing: 12
            MeterBar { barWidth: 48; fraction: 0.3; tint: Environment.palette.transferUploading }
            MeterBar { barWidth: 48; fraction: 0.7; tint: Environment.palette.transferDownloading }
            MeterBar { barWidth: 48; fraction: 0.5; tint: Environment.palette.signalDanger }
            Percent { fraction: 0.999 }
        }
        Row {
            spacing: 16
            Symbol { width: 12; height: 12; name: "chevron.down"; color: Environment.palette.ink3 }
            Symbol { width: 12; height: 12; name: "chevron.down"; color: Environment.palette.ink3; rotation: 180 }
            Symbol { width: 16; height: 16; name: "doc"; color: Environment.palette.ink3 }
            Symbol { width: 16; height: 16; name: "macwindow"; color: Environment.palette.ink2 }
        }
    }
}
