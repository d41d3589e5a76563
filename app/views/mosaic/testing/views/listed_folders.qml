import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Testing
import Pelk.Mosaic
import "listed/listed.js" as Listed

// The listed drive's subfolders alone, as a page of subfolders shows them: one justified mosaic of
// folder squares with their summaries (Selects under a cover of four of its clips and stills,
// Dailies under its one clip, Sound empty). Render at 900x340.
Rectangle {
    id: root
    width: 900
    height: 340
    color: Environment.palette.bg

    StandInPreviews {
        id: posters
        files: {
            const files = {}
            for (const list of [{ items: Listed.items, posters: Listed.posters }, Listed.selects]) {
                for (const fields of list.items) {
                    const poster = list.posters[String(fields.id)]
                    if (poster) files[fields.name] = Qt.resolvedUrl("listed/" + poster)
                }
            }
            return files
        }
    }
    ViewEnvironment.previews: posters

    Marquee {
        x: 24
        y: 24
        width: parent.width - 48
        expectedWidth: width
        items: Listed.items.filter(fields => fields.isFolder).map(fields => MainWindowValues.item(fields))
        summaries: {
            const out = {}
            for (const id in Listed.summaries) {
                const fields = Object.assign({}, Listed.summaries[id])
                fields.cover = fields.cover.map(c => MainWindowValues.item(c))
                out[id] = MosaicTiles.summary(fields)
            }
            return out
        }
        tint: "#2F60DE"
    }
}
