import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Testing
import "listed/listed.js" as Listed

// The top folder of a drive as a list, as the browser listed it from the built daemon (listed/,
// written by pelk-listed-drive): clips and stills kept offline with their posters, a clip and
// documents online only, folders, an empty file and the call sheet someone has open on another
// device. The still is selected and the row under it hovered. Render at 1100x640.
Rectangle {
    width: 1100
    height: 640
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
    readonly property var selected: items.filter(function(i) { return i.name === "Frame 0412.jpg" })[0]

    ItemList {
        id: list
        x: 16
        y: 16
        width: parent.width - 32
        items: parent.items
        tint: "#2F60DE"
        selection: parent.selected ? parent.selected.id : undefined
    }
}
