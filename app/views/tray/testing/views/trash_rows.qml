import QtQuick
import Pelk.Design
import Pelk.Tray

// Trash rows: one idle, one whose restore is running, one whose name is too long for the row, and
// one deleted from a computer, whose label carries the moment after the computer's name.
// Drawn with interactionShown=Hover they show their hover fill.
Rectangle {
    width: 440
    height: column.implicitHeight + 16
    color: Environment.palette.bg
    readonly property date day: new Date(2026, 11, 18, 16, 0)
    Column {
        id: column
        x: 8
        y: 8
        width: 424
        spacing: 4
        TrayTrashRow {
            width: 424
            now: day
            row: TrayValues.trashItem({ fileID: 1, size: 12400000, deletedAt: new Date(2026, 11, 18, 15, 7).getTime(),
                                        actor: "Arlo Lenz", path: "/Plans/cut v2.mov" })
        }
        TrayTrashRow {
            width: 424
            now: day
            busy: true
            row: TrayValues.trashItem({ fileID: 2, size: 880000, deletedAt: new Date(2026, 11, 17, 11, 30).getTime(),
                                        actor: "Mira Okafor", path: "/Reports/q3-notes.txt" })
        }
        TrayTrashRow {
            width: 424
            now: day
            row: TrayValues.trashItem({ fileID: 3, size: 3200000000, deletedAt: new Date(2026, 10, 2, 8, 0).getTime(),
                                        actor: "Jun Park", path: "/Edit/a-cut-whose-name-runs-far-past-the-room-the-tray-gives-it-v12.mov" })
        }
        TrayTrashRow {
            width: 424
            now: day
            row: TrayValues.trashItem({ fileID: 4, size: 1100, deletedAt: new Date(2026, 11, 18, 4, 45).getTime(),
                                        actor: "vm, 2026-12-18 04.45.19", path: "/Notes/ball test.txt" })
        }
    }
}
