import QtQuick
import Pelk.Design
import Pelk.Columns

// The root of a drive with a long warning above the row (wrapping), an empty folder picked and a
// column still listing. Render at 700x360.
Rectangle {
    width: 700
    height: 360
    color: Environment.palette.bg
    ColumnBrowserModel {
        id: model
        Component.onCompleted: show({
            drive: "Work",
            trail: [{ id: 3, name: "Exports" }],
            phase: "loading",
            note: "3 files were not copied into Exports: a file of the same name is already there and the drive refused to replace it.",
            columns: [{ id: 0, name: "Work", items: [{ id: 3, name: "Exports", isFolder: true }, { id: 4, name: "Budget.xlsx", badge: "pinned" }] }]
        })
    }
    ColumnBrowser {
        anchors.fill: parent
        anchors.margins: 12
        model: model
        reduceMotion: true
    }
}
