import QtQuick
import Pelk.Design
import Pelk.MainWindow

// The panel of the drive the window has open, 224 wide, 8 in on every side, a container named
// after the drive + " menu": Links, Trash (with its count when something is in it) and, under a
// hairline with 4 above and below, Drive settings; rows of 32 on row buttons with corners 6, each
// on while the window shows its place. The drive settings row is on for the `drive` place, yet
// a click on it runs `settings`. The shell floats it on glass.
//
// `drive` as RailValues takes it (its name is read); `route` as RailValues reads it; the
// closures: go(place) and settings().
Item {
    id: panel
    property var drive: ({})
    property string route: ""
    property real trashCount: 0
    property var go: function(place) {}
    property var settings: function() {}

    function call(fn, ...args) { if (typeof fn === "function") fn(...args) }

    width: 224
    implicitWidth: 224
    implicitHeight: stack.implicitHeight + 16
    Accessible.role: Accessible.Grouping
    Accessible.name: (drive.name || "") + " menu"

    component MenuRow: RowButton {
        property alias symbol: face.symbol
        property alias title: face.title
        property alias count: face.count
        width: parent ? parent.width : 0
        implicitHeight: 32
        padding: 0
        radius: 6
        Accessible.role: Accessible.Button
        contentItem: DriveMenuRow { id: face }
    }

    Column {
        id: stack
        x: 8
        y: 8
        width: parent.width - 16
        spacing: 2

        MenuRow {
            objectName: "links"
            symbol: "link"
            title: "Links"
            selected: panel.route === "links"
            Accessible.name: "Links"
            onClicked: panel.call(panel.go, "links")
        }
        MenuRow {
            objectName: "trash"
            symbol: "trash"
            title: "Trash"
            count: RailValues.trashCount(panel.trashCount)
            selected: panel.route === "trash"
            Accessible.name: RailValues.trashLabel(panel.trashCount)
            onClicked: panel.call(panel.go, "trash")
        }
        Item {
            objectName: "rule"
            width: parent.width
            height: 9
            Rectangle {
                y: 4
                width: parent.width
                height: 1
                color: panel.Environment.palette.edge
            }
        }
        MenuRow {
            objectName: "driveSettings"
            symbol: "gearshape"
            title: "Drive settings"
            selected: panel.route === "drive"
            Accessible.name: "Drive settings"
            onClicked: panel.call(panel.settings)
        }
    }
}
