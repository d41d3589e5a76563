import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Testing
import Pelk.Mosaic
import "listed/listed.js" as Listed

// Selects of the listed drive as the marquee settled at 1000, drawn at 1000 and, below it, at 1400:
// the wider one keeps the same row breaks and stretches each row. Render at 1440x1280.
Rectangle {
    id: root
    width: 1440
    height: 1280
    color: Environment.palette.bg

    StandInPreviews {
        id: posters
        files: {
            const files = {}
            for (const fields of Listed.selects.items) {
                const poster = Listed.selects.posters[String(fields.id)]
                if (poster) files[fields.name] = Qt.resolvedUrl("listed/" + poster)
            }
            return files
        }
    }
    ViewEnvironment.previews: posters
    readonly property var items: Listed.selects.items.map(fields => MainWindowValues.item(fields))

    Column {
        x: 20
        y: 20
        spacing: 32
        Marquee {
            objectName: "settled"
            width: 1000
            expectedWidth: 1000
            rest: 1000
            items: root.items
            shapes: Listed.selects.shapes
            tint: "#2F60DE"
        }
        Marquee {
            objectName: "grown"
            width: 1400
            expectedWidth: 1000
            rest: 1000
            items: root.items
            shapes: Listed.selects.shapes
            tint: "#2F60DE"
        }
    }
}
