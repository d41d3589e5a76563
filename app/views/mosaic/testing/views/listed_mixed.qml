import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Testing
import Pelk.Mosaic
import "listed/listed.js" as Listed

// The top folder of the listed drive as the mixed mosaic: its subfolders with their summaries and
// covers, its clips and stills at the shapes ShapedFolder gathered, and its other files as cards
// (the call sheet open on Ana's machine). Render at 1200x980.
Rectangle {
    id: root
    width: 1200
    height: 980
    color: Environment.palette.bg

    StandInPreviews {
        id: posters
        files: {
            const files = {}
            for (const fields of Listed.items) {
                const poster = Listed.posters[String(fields.id)]
                if (poster) files[fields.name] = Qt.resolvedUrl("listed/" + poster)
            }
            for (const fields of Listed.selects.items) {
                const poster = Listed.selects.posters[String(fields.id)]
                if (poster) files[fields.name] = Qt.resolvedUrl("listed/" + poster)
            }
            return files
        }
    }
    ViewEnvironment.previews: posters
    readonly property var summaries: {
        const out = {}
        for (const id in Listed.summaries) {
            const fields = Object.assign({}, Listed.summaries[id])
            fields.cover = fields.cover.map(c => MainWindowValues.item(c))
            out[id] = MosaicTiles.summary(fields)
        }
        return out
    }

    MixedMosaic {
        y: 16
        width: parent.width
        // The picture section ends where the column does; its mosaic starts at the column's edge.
        full: width - 24
        items: Listed.items.map(fields => MainWindowValues.item(fields))
        summaries: root.summaries
        shapes: Listed.shapes
        bleed: 24
        column: ({ top: 0, leading: 24, bottom: 0, trailing: 24 })
        tint: "#2F60DE"
    }
}
