import QtQuick
import Pelk.Design

// What lies behind everything in the main window, the first that applies: while the player shows
// (`cinema`), the fixed near-black "pitch"; with reduce transparency, the opaque window ground;
// otherwise the glass tint with the glass shade over it (the shade darkens the dark appearance and
// is clear in the light one). The glass is the desktop seen through a translucent window: no
// compositor lends an application its blur, so the tint alone shows, as under the still flag.
//
// `window`, when given, is the window it stands behind: it is made translucent (its clear colour
// transparent, which gives it an alpha buffer) while the glass shows, and opaque in the backdrop's
// own colour otherwise.
Item {
    id: backdrop
    property bool cinema: false
    property var window: null

    // "pitch", "canvas", "still" or "glass".
    readonly property string shows: cinema ? "pitch"
                                  : Environment.reduceTransparency ? "canvas"
                                  : Environment.motionStill ? "still" : "glass"
    readonly property bool translucent: shows === "still" || shows === "glass"
    readonly property color fillColour: shows === "pitch" ? Environment.palette.drivePitch
                                      : shows === "canvas" ? Environment.palette.bg
                                      : Environment.palette.overlayScrim

    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        color: backdrop.fillColour
    }
    Rectangle {
        objectName: "shade"
        anchors.fill: parent
        visible: backdrop.translucent
        color: backdrop.Environment.palette.overlayGround
    }

    Binding {
        when: backdrop.window !== null
        target: backdrop.window
        property: "color"
        value: backdrop.translucent ? "transparent" : backdrop.fillColour
        restoreMode: Binding.RestoreBindingOrValue
    }
}
