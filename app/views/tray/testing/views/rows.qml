import QtQuick
import Pelk.Design
import Pelk.Tray

// The tray's rows and buttons one under another, for the interaction states (render with
// interactionShown=Hover or Pressed): a plain row with a long title, the footer, the footer
// disabled, the tab strip with counts, transfer rows with each glyph, and percentages, then two
// needs-you rows of kept copies: of a file gone from the drive, and of a save that never reached it.
Rectangle {
    width: 440
    height: column.implicitHeight + 16
    color: Environment.palette.bg
    function made(id, fields) {
        return TrayValues.transfer(Object.assign({ drive: "Studio", fileID: id, path: "/Plates/shot_0" + id + ".exr" }, fields))
    }
    Column {
        id: column
        x: 8
        y: 8
        width: 424
        spacing: 4
        TrayRow {
            width: 424
            title: "a-report-with-a-name-far-too-long-to-fit-beside-its-controls-in-the-tray.pdf"
            leading: Component { Symbol { name: "doc"; width: 20; height: 20; color: Environment.palette.ink3 } }
            detail: Component { TrayDetailLine { tag: "Reports"; text: "A detail line that is itself too long for the room it is given" } }
            trailing: Component { KeyCap { text: "Ctrl+O" } }
        }
        TrayFooter { width: 424 }
        TrayFooter { width: 424; enabled: false }
        TrayTabs { width: 424; selection: "drives"; counts: ({ drives: 1, trash: 128 }) }
        TrayTransferRow { width: 424; transfer: made(1, { size: 100, local: 100, owed: 100 }) }
        TrayTransferRow { width: 424; transfer: made(2, { size: 4000000, local: 1000000, bytesPerSecond: 800000 }) }
        TrayTransferRow { width: 424; transfer: made(3, { size: 4000000, local: 3000000, flags: 32, stop: 1 }) }
        TrayTransferRow { width: 424; transfer: made(4, { size: 4000000, local: 3000000, flags: 32, stop: 3 }) }
        TrayTransferRow { width: 424; nested: true; transfer: made(5, { size: 5000000, local: 5000000, owed: 5000000, landing: { state: "waiting", prepared: 0 } }) }
        TrayTransferRow { width: 424; nested: true; transfer: made(6, { size: 0 }) }
        TrayAttentionRow { width: 424; transfer: made(7, { size: 3000000, local: 3000000, landing: { state: "kept", prepared: 3000000 } }) }
        TrayAttentionRow { width: 424; transfer: made(8, { size: 3000000, local: 3000000, landing: { state: "unlanded", prepared: 3000000 } }) }
    }
}
