import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Testing
import "listed/listed.js" as Listed

// A folder page's top and bottom from the listed drive (listed/, written by pelk-listed-drive):
// the drive's top folder with the drive's picture, its line and only "Open in Files", then its
// foot; the subfolder Dailies with the folder symbol and both verbs, Share behind "Coming soon",
// then its foot; and Dailies again on a drive that is not mounted, with Share live. Render at
// 1100x520.
Rectangle {
    id: root
    width: 1100
    height: 520
    color: Environment.palette.bg

    readonly property var dailies: Listed.items.filter(function(i) { return i.name === "Dailies" })[0]
    readonly property var drive: ({ id: "listed", name: Listed.drive.name, mounted: true, image: "qrc:/DriveColors/cobalt.png" })
    readonly property var topFolder: ({ drive: drive, trail: [], title: Listed.drive.name, line: Listed.drive.line })
    readonly property var inDailies: ({ drive: drive, trail: [{ id: dailies.id, name: dailies.name }], title: dailies.name,
                                        line: Listed.folders[String(dailies.id)] })
    readonly property var away: ({ drive: { id: "listed", name: Listed.drive.name, mounted: false, image: "" },
                                   trail: [{ id: dailies.id, name: dailies.name }], title: dailies.name,
                                   line: Listed.folders[String(dailies.id)] })

    StandInActions { id: actions }

    Column {
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 20
        CalmHeader { width: parent.width; page: root.topFolder; act: actions }
        FolderFoot { width: parent.width; page: root.topFolder; act: actions }
        Rectangle { width: parent.width; height: 1; color: root.Environment.palette.edge }
        CalmHeader { width: parent.width; page: root.inDailies; symbol: "folder"; act: actions }
        FolderFoot { width: parent.width; page: root.inDailies; act: actions }
        Rectangle { width: parent.width; height: 1; color: root.Environment.palette.edge }
        CalmHeader { width: parent.width; page: root.away; symbol: "folder" }
        FolderFoot { width: parent.width; page: root.away }
    }
}
