import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Testing
import "listed/listed.js" as Listed

// The drop wells of the listed drive (listed/, written by pelk-listed-drive): the big well of its
// empty folder Sound with both keys, and the small wells of the drive's landing page, mounted and
// not mounted. Render at 900x720.
Rectangle {
    id: root
    width: 900
    height: 720
    color: Environment.palette.bg

    readonly property var sound: Listed.items.filter(function(i) { return i.name === "Sound" })[0]

    StandInActions { id: actions }

    Column {
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 24
        DropWell {
            width: parent.width
            big: true
            title: root.sound.name + " is empty"
            line: "Drag files here from Files to copy them into " + root.sound.name + "."
            mounted: true
            act: actions
        }
        Row {
            spacing: 24
            DropWell {
                width: (root.width - 48 - 24) / 2
                big: false
                title: "Bring files into " + Listed.drive.name
                line: Listed.drive.line
                mounted: true
                act: actions
            }
            DropWell {
                width: (root.width - 48 - 24) / 2
                big: false
                title: "Bring files into " + Listed.drive.name
                line: Listed.drive.line
                mounted: false
                act: actions
            }
        }
    }
}
