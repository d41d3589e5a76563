import QtQuick
import QtQuick.Shapes
import Pelk.Design

// The busy ring of a drive that mounts or ejects: a 2-point track in the ring grey and, over it, an
// arc of 0.28 of the circle in ink with round caps, turning once a second for as long as the ring
// is on screen, standing still with reduce motion or the still flag.
Item {
    id: ring
    readonly property real arcFraction: 0.28
    readonly property bool turns: !Environment.reduceMotion && !Environment.motionStill
    readonly property alias arc: arcShape
    readonly property alias spin: spinner
    width: 16
    height: 16
    implicitWidth: 16
    implicitHeight: 16

    Shape {
        objectName: "track"
        anchors.fill: parent
        ShapePath {
            strokeColor: ring.Environment.palette.ink4
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc { centerX: 8; centerY: 8; radiusX: 7; radiusY: 7; startAngle: 0; sweepAngle: 360 }
        }
    }
    Shape {
        id: arcShape
        objectName: "arc"
        anchors.fill: parent
        ShapePath {
            strokeColor: ring.Environment.palette.ink
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc { centerX: 8; centerY: 8; radiusX: 7; radiusY: 7; startAngle: -90; sweepAngle: 360 * ring.arcFraction }
        }
        RotationAnimator on rotation {
            id: spinner
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            easing.type: Easing.Linear
            running: ring.turns && ring.visible
        }
    }
}
