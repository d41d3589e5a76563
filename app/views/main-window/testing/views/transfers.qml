import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Tray
import "listed/moving.js" as Moving

// The transfers pill and its tray over the transfers a drive the built daemon served has under way
// (listed/moving.js, written by pelk-listed-drive: a cut going up part way and a sound file coming
// down), on the window's canvas, with under it the pill with a row that needs the person added and
// the pill of no rows (which draws nothing), and below them the tray on the glass the shell draws under it. Render at
// 560x440.
Rectangle {
    id: view
    width: 560
    height: 440
    color: Environment.palette.bg
    readonly property var rows: Moving.rows.map(function(fields) { return TrayValues.transfer(fields) })
    readonly property var full: TrayValues.transfer({ drive: "work", fileID: 99, size: 5000000, local: 0, flags: 0x20, stop: 3,
                                                      path: "/Grade v2.mov" })

    Column {
        x: 24
        y: 24
        spacing: 16
        TransfersPill { rows: view.rows }
        TransfersPill { rows: view.rows.concat([view.full]) }
        TransfersPill { rows: [] }
    }

    FluidGlass {
        x: 24
        y: 200
        width: tray.width
        height: tray.height
        radius: 16
        TransfersTray { id: tray; rows: view.rows; note: "" }
    }
}
