import QtQuick
import Pelk.Design
import Pelk.Tray

// The activity tab while saves of this device have not reached the team, 424 wide as in the tray:
// kept on this computer through an outage with nothing else moving, the same beside an upload and
// a file open elsewhere, and one save on its way while the drive answers.
Rectangle {
    width: 440
    height: column.implicitHeight + 16
    color: Environment.palette.bg
    Column {
        id: column
        x: 8
        y: 8
        width: 424
        TrayActivity {
            width: 424
            note: "Nothing uploading or downloading"
            waiting: "7 saves are kept on this computer and reach the team once the connection is back."
            outage: true
        }
        TrayRule { width: 424 }
        TrayActivity {
            width: 424
            note: ""
            waiting: "7 saves are kept on this computer and reach the team once the connection is back."
            outage: true
            rows: [
                TrayValues.transfer({ drive: "Studio", fileID: 20, size: 200000000, local: 200000000, owed: 120000000,
                                      bytesPerSecond: 2400000, path: "/Grade/reel.mov" }),
            ]
        }
        TrayRule { width: 424 }
        TrayActivity {
            width: 424
            note: "Nothing uploading or downloading"
            waiting: "1 save is on its way to the team."
        }
    }
}
