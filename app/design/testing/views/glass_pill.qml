import QtQuick
import Pelk.Design

// A pill-shaped glass surface (radius 9999) spanning x 40..160, y 40..100.
Item {
    FluidGlass { x: 40; y: 40; width: 120; height: 60; radius: 9999 }
}
