import QtQuick
import Pelk.Design
import Pelk.Tray

// The empty states the tray's tabs show, one under another, 424 wide as in the tray.
Rectangle {
    width: 440
    height: column.implicitHeight + 16
    color: Environment.palette.bg
    Column {
        id: column
        x: 8
        y: 8
        width: 424
        TrayEmpty { width: 424; symbol: "checkmark.circle"; title: "Nothing moving"; message: "Nothing uploading or downloading" }
        TrayRule { width: 424 }
        TrayEmpty { width: 424; symbol: "externaldrive"; title: "No drives yet"; message: "Drives your workspace shares with you show up here." }
        TrayRule { width: 424 }
        TrayEmpty { width: 424; symbol: "trash"; title: "Trash is empty"
                    message: "Files deleted from a drive stay here for 30 days and can be put back, then they are gone for good from every device." }
    }
}
