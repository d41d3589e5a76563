import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Testing
import Pelk.Mosaic
import "listed/listed.js" as Listed

// Selects of the listed drive (listed/, written by pelk-listed-drive) as the marquee: its stills
// and clips at the shapes ShapedFolder gathered from the files, with the browser's posters; the
// two online only at their guesses. The slate clip is selected and the harbour still hovered.
// Render at 1200x760.
Rectangle {
    id: root
    width: 1200
    height: 760
    color: Environment.palette.bg

    function idOf(name) { return Listed.selects.items.filter(i => i.name === name)[0].id }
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
    ViewEnvironment.mosaicHover: idOf("Harbour at dusk.jpg")

    Marquee {
        x: 24
        y: 24
        width: parent.width - 48
        expectedWidth: width
        items: Listed.selects.items.map(fields => MainWindowValues.item(fields))
        shapes: Listed.selects.shapes
        tint: "#2F60DE"
        selection: root.idOf("C01 Slate.mov")
    }
}
