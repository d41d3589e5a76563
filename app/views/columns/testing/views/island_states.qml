import QtQuick
import Pelk.Design
import Pelk.Columns

// Each body of a column island side by side: listing, failure, no access, empty with and without
// a drop, and rows offline with every file in the cloud. Render at 1832x360.
Rectangle {
    width: 1832
    height: 360
    color: Environment.palette.bg
    ColumnBrowserModel { id: listing; Component.onCompleted: show({ drive: "Work", trail: [{ id: 1, name: "Dailies" }], phase: "loading" }) }
    ColumnBrowserModel { id: failed; Component.onCompleted: show({ drive: "Work", trail: [{ id: 1, name: "Dailies" }], phase: { failed: "The drive did not answer in time. Check your connection and try again." } }) }
    ColumnBrowserModel { id: refused; Component.onCompleted: show({ drive: "Work", trail: [{ id: 1, name: "Contracts" }], phase: { failed: "Listing refused: Permission Denied" } }) }
    ColumnBrowserModel { id: empty; Component.onCompleted: show({ drive: "Work", trail: [{ id: 1, name: "Exports" }] }) }
    ColumnBrowserModel {
        id: offline
        offline: true
        Component.onCompleted: show({ drive: "Work", trail: [{ id: 1, name: "Dailies" }],
                                      items: [{ id: 2, name: "A001.mov" }, { id: 3, name: "A002.mov" }, { id: 4, name: "Stills", isFolder: true }] })
    }
    Row {
        x: 12
        y: 12
        spacing: 12
        Repeater {
            model: [listing, failed, refused, empty, offline]
            ColumnIsland {
                required property var modelData
                height: 336
                column: modelData.columns[modelData.columns.length - 1]
                host: modelData
            }
        }
        ColumnIsland {
            height: 336
            column: Object.assign({}, empty.columns[0], { droppable: false, name: "Archive" })
            host: empty
        }
    }
}
