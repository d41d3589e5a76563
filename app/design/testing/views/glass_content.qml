import QtQuick
import Pelk.Design

// A glass surface (x 40..160, y 40..100, radius 12) whose content is a blue block filling it and
// reaching past its corners: the content is clipped to the rounded shape.
Item {
    FluidGlass {
        x: 40; y: 40; width: 120; height: 60; radius: 12
        Rectangle { x: -10; y: -10; width: 140; height: 80; color: "blue" }
    }
}
