import QtQuick
import QtQuick.Shapes
import Pelk.Design

// A progress ring `size` square, its line a quarter of `size` wide but never under 2, in `tint`
// over a full track in the line colour. With a `fraction` it draws that share of the ring from the
// top, clockwise; without one a quarter arc that turns a full circle each second, linearly, while
// it is shown, and stands still under reduce motion or the still flag. It reads as one element:
// "Working" without a fraction, else the whole percent ("99 percent" at 0.999).
Item {
    id: ring
    property var fraction: undefined
    property real size: 12
    property color tint: Environment.palette.ink2
    readonly property bool spinning: fraction === undefined || fraction === null
    readonly property real lineWidth: Math.max(2, size / 4)
    readonly property bool still: Environment.reduceMotion || Environment.motionStill

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    Accessible.role: Accessible.ProgressBar
    Accessible.name: spinning ? "Working" : Math.trunc(Number(fraction) * 100 + 1e-9) + " percent"

    Shape {
        objectName: "track"
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: ring.Environment.palette.ink4
            strokeWidth: ring.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.size / 2
                centerY: ring.size / 2
                radiusX: Math.max(0, (ring.size - ring.lineWidth) / 2)
                radiusY: radiusX
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
    Shape {
        id: arc
        objectName: "arc"
        anchors.fill: parent
        // Drawn four times over per pixel, so a small ring's edge is smooth at 1x.
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: ring.tint
            strokeWidth: ring.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.size / 2
                centerY: ring.size / 2
                radiusX: Math.max(0, (ring.size - ring.lineWidth) / 2)
                radiusY: radiusX
                startAngle: -90
                sweepAngle: ring.spinning ? 90 : 360 * Math.max(0, Math.min(1, Number(ring.fraction)))
            }
        }
        RotationAnimator on rotation {
            objectName: "turn"
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            easing.type: Easing.Linear
            running: ring.spinning && ring.visible && !ring.still
        }
    }
}
