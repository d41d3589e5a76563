import QtQuick
import Pelk.Design

// A glass surface of radius 12 over a red block; the surface spans x 40..160, y 40..100. What lies
// beneath is the page with its ground, the backdrop its subtree's glass blurs, as a window's is.
Item {
    Environment.glassBackdrop: under
    Item {
        id: under
        anchors.fill: parent
        Rectangle { anchors.fill: parent; color: Environment.palette.bg }
        Rectangle { x: 60; y: 50; width: 40; height: 40; color: "red" }
    }
    FluidGlass { x: 40; y: 40; width: 120; height: 60; radius: 12 }
}
