import QtQuick
import Pelk.Design

// Glass over a window's content, as a menu opens over a page: the backdrop the glass blurs is
// clear (a translucent window's), and a red block lies in the content above it, under both
// surfaces. The plain surface spans x 20..90, the covering one x 110..180, both y 40..100, the
// block x 30..170, y 50..90.
Item {
    Environment.glassBackdrop: under
    Item {
        id: under
        anchors.fill: parent
        Rectangle { anchors.fill: parent; color: "transparent" }
    }
    Rectangle { x: 30; y: 50; width: 140; height: 40; color: "red" }
    FluidGlass { x: 20; y: 40; width: 70; height: 60; radius: 12 }
    FluidGlass { x: 110; y: 40; width: 70; height: 60; radius: 12; covers: true }
}
