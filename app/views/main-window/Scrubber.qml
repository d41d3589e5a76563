import QtQuick
import Pelk.Design
import Pelk.MainWindow

// The playhead: a 4-high track in quietFillStrong, its played part in ink up to `fraction` (clamped to
// 0…1) of the width, and a 12 by 12 ink knob centred on the end of it. A press anywhere on it, and
// every move of a drag, asks to `seek` to the share under the pointer, clamped to 0…1. At least 120
// wide and at most 28 high; nothing in it animates. One accessible element, "Playhead", whose
// value is the fraction in whole percent.
Item {
    id: scrubber
    property real fraction: 0
    signal seek(real share)

    readonly property real shown: Math.max(0, Math.min(1, fraction)) * width
    readonly property var palette_: Environment.palette

    implicitWidth: 120
    implicitHeight: 28

    Accessible.role: Accessible.Slider
    Accessible.name: "Playhead"
    Accessible.description: CinemaValues.playheadValue(fraction)

    Rectangle {
        objectName: "track"
        width: scrubber.width
        height: 4
        radius: 2
        anchors.verticalCenter: parent.verticalCenter
        color: scrubber.palette_.quietFillStrong
    }
    Rectangle {
        objectName: "played"
        width: scrubber.shown
        height: 4
        radius: 2
        anchors.verticalCenter: parent.verticalCenter
        color: scrubber.palette_.ink
    }
    Rectangle {
        objectName: "knob"
        x: scrubber.shown - 6
        width: 12
        height: 12
        radius: 6
        anchors.verticalCenter: parent.verticalCenter
        color: scrubber.palette_.ink
    }

    MouseArea {
        objectName: "pointer"
        anchors.fill: parent
        preventStealing: true
        function shareAt(x) { return scrubber.width > 0 ? Math.max(0, Math.min(1, x / scrubber.width)) : 0 }
        onPressed: (mouse) => scrubber.seek(shareAt(mouse.x))
        onPositionChanged: (mouse) => { if (pressed) scrubber.seek(shareAt(mouse.x)) }
    }
}
