import QtQuick
import Pelk.Design
import Pelk.MainWindow
import "trashed/trashed.js" as Trashed

// A drive's trash page from a drive the built daemon served (trashed/, written by
// pelk-trashed-drive), in the three states DriveTrashLive published: four deleted items listed,
// the call sheet's restore under way, the page once it landed, and every item back. Render at
// 1400x900.
Rectangle {
    id: root
    width: 1400
    height: 900
    color: Environment.palette.bg

    Grid {
        x: 24
        y: 24
        columns: 2
        columnSpacing: 48
        rowSpacing: 40
        Repeater {
            model: [Trashed.listed, Trashed.restoring, Trashed.landed, Trashed.empty]
            DriveTrashPage {
                required property var modelData
                width: 640
                drive: Trashed.drive
                trash: MainWindowValues.trash(modelData)
                now: Trashed.now
            }
        }
    }
}
