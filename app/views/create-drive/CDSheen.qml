import QtQuick

// The light that sweeps over the art while the drive is being made: a band half the square wide,
// clear, sheen, clear from left to right, from just outside the left edge to just outside the
// right one every 1.8 s for as long as it is shown.
Item {
    id: sheen
    clip: true
    // How far the sweep has come, 0 at the left edge and 1 at the right (tests read it).
    property real sweep: 0

    Rectangle {
        objectName: "band"
        width: sheen.width * 0.5
        height: sheen.height
        x: -0.5 * sheen.width + sheen.sweep * 1.5 * sheen.width
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.32) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    NumberAnimation on sweep {
        objectName: "sweep"
        from: 0
        to: 1
        duration: 1800
        loops: Animation.Infinite
        running: sheen.visible
    }
}
