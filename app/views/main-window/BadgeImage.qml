import QtQuick
import QtQuick.Shapes
import Pelk.Design
import Pelk.MainWindow

// A badge's picture: a disc of 40 by 40 unless sized otherwise, every measure scaled with the side.
// On this device and online only are a white disc rimmed 4 wide in the tint with the symbol in the
// tint, in the light appearance's colours whatever the appearance around them, and ignore progress.
// The others are a disc in the tint with a white rim 2 wide and the symbol in the ink; with a
// progress the disc is the faint tint, a wedge of the full tint sweeps clockwise from the top to
// the progress (all of it from 1 on) and the symbol is white. `badge` is a badge's raw value,
// `progress` a fraction or undefined.
Item {
    id: image
    property string badge: "cloud"
    property var progress: undefined

    readonly property var look: Residency.image(badge)
    readonly property bool hasProgress: progress !== undefined && progress !== null
    readonly property real unit: Math.min(width, height) / 40
    readonly property real fraction: hasProgress ? Math.min(Math.max(progress, 0), 1) : 0
    // The symbols draw within about 18 of their 24-point box: the box is grown by 4/3 so that the
    // drawing, not the box, fits the size it is given.
    readonly property real symbolBox: 4 / 3

    implicitWidth: 40
    implicitHeight: 40

    Item {
        id: outlinedDisc
        objectName: "outlined"
        visible: image.look.outlined
        anchors.centerIn: parent
        width: 40 * image.unit
        height: width
        Environment.appearance: Environment.Light
        readonly property color tint: Environment.palette[image.look.tint]

        // The rim is stroked about the disc's edge (inset 2.5): it reaches from 0.5 to 4.5 in.
        Rectangle {
            objectName: "disc"
            anchors.fill: parent
            anchors.margins: 0.5 * image.unit
            radius: width / 2
            color: outlinedDisc.Environment.palette.badgeRim
            border.color: outlinedDisc.tint
            border.width: 4 * image.unit
        }
        Symbol {
            objectName: "symbol"
            anchors.centerIn: parent
            width: 20 * image.unit * image.symbolBox
            height: width
            name: image.look.symbol
            color: outlinedDisc.tint
        }
    }

    Item {
        id: filledDisc
        objectName: "filled"
        visible: !image.look.outlined
        anchors.centerIn: parent
        width: 40 * image.unit
        height: width
        readonly property color tint: image.Environment.palette[image.look.tint]

        Rectangle {
            objectName: "disc"
            anchors.fill: parent
            anchors.margins: image.unit
            radius: width / 2
            color: filledDisc.tint
            opacity: image.hasProgress ? 0.4 : 1
        }
        Shape {
            objectName: "wedge"
            anchors.fill: parent
            visible: image.hasProgress && image.fraction > 0
            ShapePath {
                fillColor: filledDisc.tint
                strokeColor: "transparent"
                startX: filledDisc.width / 2
                startY: filledDisc.height / 2
                PathAngleArc {
                    centerX: filledDisc.width / 2
                    centerY: filledDisc.height / 2
                    radiusX: filledDisc.width / 2 - image.unit
                    radiusY: radiusX
                    startAngle: -90
                    sweepAngle: 360 * image.fraction
                    moveToStart: false
                }
                PathLine { x: filledDisc.width / 2; y: filledDisc.height / 2 }
            }
        }
        // The white rim, stroked about the disc's edge (inset 1): from the outside to 2 in.
        Rectangle {
            objectName: "rim"
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.color: image.Environment.palette.badgeRim
            border.width: 2 * image.unit
        }
        Symbol {
            objectName: "symbol"
            anchors.centerIn: parent
            width: 22 * image.unit * image.symbolBox
            height: width
            name: image.look.symbol
            color: image.hasProgress ? image.Environment.palette.badgeRim : image.Environment.palette[image.look.ink]
        }
    }
}
