import QtQuick
import Pelk.Design
import Pelk.MainWindow

// An upload another device is making (a trayElsewhere): its name over a tag of its drive and the
// model's line; while it progresses a residency mark of the upload at its progress and a live blue
// bar 48 wide with its percentage; stalled, or its device silent, an amber triangle (16 by 16,
// "Upload stalled") and no bar. Its tooltip is drive: path.
TrayRow {
    id: row
    property var upload
    title: upload ? upload.title : ""
    help: upload ? upload.help : ""
    leading: Component {
        Item {
            width: 16
            height: 16
            Symbol {
                objectName: "stalled"
                visible: row.upload.stalled
                anchors.fill: parent
                name: "exclamationmark.triangle"
                color: row.Environment.palette.signalWarning
                Accessible.role: Accessible.Graphic
                Accessible.name: "Upload stalled"
            }
            ResidencyMark {
                objectName: "mark"
                visible: !row.upload.stalled
                badge: "remoteUpload"
                progress: row.upload.fraction
            }
        }
    }
    detail: Component { TrayDetailLine { tag: row.upload.drive; text: row.upload.line; figures: true } }
    trailing: Component {
        Row {
            spacing: 12
            visible: !row.upload.stalled
            MeterBar {
                barWidth: 48
                fraction: row.upload.fraction
                tint: row.Environment.palette.transferUploading
                live: true
                anchors.verticalCenter: parent.verticalCenter
            }
            Percent { fraction: row.upload.fraction; anchors.verticalCenter: parent.verticalCenter }
        }
    }
}
