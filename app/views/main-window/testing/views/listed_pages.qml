import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Testing
import "listed/listed.js" as Listed

// The page headers of the listed drive (listed/, written by pelk-listed-drive): the drive's top
// folder with the drive's picture and its page line, and its subfolder Dailies with the folder
// glyph and the line of its summary, over the first rows of each. Render at 1100x420.
Rectangle {
    id: root
    width: 1100
    height: 420
    color: Environment.palette.bg
    // The posters the browser made of the listed drive, answered by name.
    StandInPreviews {
        id: listedPosters
        files: {
            const files = {}
            for (const fields of Listed.items) {
                const poster = Listed.posters[String(fields.id)]
                if (poster) files[fields.name] = Qt.resolvedUrl("listed/" + poster)
            }
            return files
        }
    }
    ViewEnvironment.previews: listedPosters
    readonly property var items: Listed.items.map(function(fields) { return MainWindowValues.item(fields) })
    readonly property var dailies: Listed.items.filter(function(i) { return i.name === "Dailies" })[0]

    Column {
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 16
        PageHeader {
            width: parent.width
            drive: ({ id: "listed", name: Listed.drive.name, mounted: true, image: "qrc:/DriveColors/cobalt.png" })
            title: Listed.drive.name
            line: Listed.drive.line
            Key { symbol: "folder"; title: "Show in Files" }
        }
        ItemList {
            width: parent.width
            items: root.items.slice(0, 2)
            tint: "#2F60DE"
        }
        PageHeader {
            width: parent.width
            symbol: "folder"
            title: root.dailies.name
            line: Listed.folders[String(root.dailies.id)]
            Key { symbol: "folder"; title: "Show in Files" }
        }
    }
}
