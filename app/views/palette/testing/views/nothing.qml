import QtQuick
import Pelk.Design
import Pelk.Palette

// A finished search that found nothing on any drive.
PaletteView {
    presented: true
    query: "Reel 9"
    nothing: true
}
