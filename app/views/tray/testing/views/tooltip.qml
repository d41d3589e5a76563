import QtQuick
import Pelk.Design
import Pelk.Tray

// A transfer row with its tooltip showing (drive: path), as the pointer resting on it shows it.
Rectangle {
    width: 440
    height: 120
    color: Environment.palette.bg
    TrayTransferRow {
        id: row
        x: 8
        y: 8
        width: 424
        transfer: TrayValues.transfer({ drive: "Studio", fileID: 1, size: 4000000, local: 1000000, path: "/Plates/Night/shot_040.exr" })
        HelpTip { text: row.tooltip; shown: true; delay: 0 }
    }
}
