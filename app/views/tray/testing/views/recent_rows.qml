import QtQuick
import Pelk.Design
import Pelk.Tray

// Recent places: a file used today, a folder used yesterday, and a file whose name is too long.
Rectangle {
    width: 440
    height: column.implicitHeight + 16
    color: Environment.palette.bg
    readonly property date day: new Date(2026, 11, 18, 9, 0)
    Column {
        id: column
        x: 8
        y: 8
        width: 424
        spacing: 4
        TrayRecentRow { width: 424; now: day; place: ({ path: "/Volumes/pelk/D1/Plates/shot_010.exr", isFolder: false, at: day }) }
        TrayRecentRow { width: 424; now: day; place: ({ path: "/Volumes/pelk/D1/Reports", isFolder: true, at: new Date(2026, 11, 17, 15, 0) }) }
        TrayRecentRow { width: 424; now: day; place: ({ path: "/Volumes/pelk/D1/Edit/a-cut-whose-name-runs-far-past-the-room-the-tray-gives-it-v12.mov", isFolder: false, at: new Date(2026, 10, 2, 8, 0) }) }
    }
}
