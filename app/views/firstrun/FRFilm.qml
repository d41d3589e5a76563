import QtQuick
import Qt5Compat.GraphicalEffects
import Pelk.Design
import Pelk.FirstRun

// The room's ground, filling it: the pitch colour; the still over it, filling the room and
// cropped at the edges; the looping film over that, made only while neither reduce motion nor the
// still flag is on and there is a film; and a vignette from the pitch colour at 0.2 within 192 of
// the centre to 0.85 at 768. It takes no pointer and is hidden from assistive tools.
Item {
    id: film
    property url still
    // The film's address; the room's resource unless a caller hands its own.
    property url loopUrl: FirstRunValues.loopUrl
    readonly property bool moving: !Environment.reduceMotion && !Environment.motionStill && loopUrl.toString() !== ""
    readonly property color pitch: Environment.palette.drivePitch
    readonly property Item loop: loopSlot.item

    enabled: false
    Accessible.ignored: true

    Rectangle {
        objectName: "pitch"
        anchors.fill: parent
        color: film.pitch
    }
    Image {
        objectName: "still"
        anchors.fill: parent
        visible: film.still.toString() !== ""
        source: film.still
        fillMode: Image.PreserveAspectCrop
        clip: true
        asynchronous: false
    }
    Loader {
        id: loopSlot
        objectName: "loopSlot"
        anchors.fill: parent
        active: film.moving
        sourceComponent: FRLoop { url: film.loopUrl }
    }
    RadialGradient {
        objectName: "vignette"
        anchors.fill: parent
        horizontalRadius: 768
        verticalRadius: 768
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(film.pitch.r, film.pitch.g, film.pitch.b, 0.2) }
            GradientStop { position: 192 / 768; color: Qt.rgba(film.pitch.r, film.pitch.g, film.pitch.b, 0.2) }
            GradientStop { position: 1; color: Qt.rgba(film.pitch.r, film.pitch.g, film.pitch.b, 0.85) }
        }
    }
}
