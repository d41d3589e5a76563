import QtQuick
import QtQuick.Shapes
import Pelk.Design

// A small spinner: three quarters of a ring, 2 wide in ink2, turning once a
// motionSpinnerTurnDuration while it is shown; with reduce motion it stands still. Any view's busy
// line shows it (signing in, setting up, opening drives).
Item {
    id: spinner
    property real side: 16

    implicitWidth: side
    implicitHeight: side

    Shape {
        id: ring
        anchors.fill: parent
        // Drawn 4 times over per pixel, so the ring's edge is smooth at 1x.
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: spinner.Environment.palette.ink2
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: spinner.width / 2
                centerY: spinner.height / 2
                radiusX: spinner.width / 2 - 1
                radiusY: spinner.height / 2 - 1
                startAngle: -90
                sweepAngle: 270
            }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: Tokens.duration("motionSpinnerTurnDuration")
            loops: Animation.Infinite
            running: spinner.visible && !spinner.Environment.reduceMotion
        }
    }
}
