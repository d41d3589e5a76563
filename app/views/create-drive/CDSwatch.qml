import QtQuick
import Pelk.Design
import Pelk.Mounting
import Pelk.Settings

// One colour to pick: its art in a 40 x 40 frame, 2 in from each side (a 20-point swatch without
// art), under a radius-8 ring 2 wide in ink while picked. The colour's label is its tooltip and
// accessible name.
RowButton {
    id: swatch
    property string colour
    property string label
    readonly property url art: DriveColours.source(colour)
    implicitWidth: 40
    implicitHeight: 40
    radius: 8
    selected: false
    Accessible.name: label
    HelpTip { objectName: "tip"; text: swatch.label; shown: swatch.hovered }

    Image {
        objectName: "art"
        anchors.fill: parent
        anchors.margins: 2
        visible: swatch.art.toString() !== ""
        source: swatch.art
        sourceSize: Qt.size(72, 72)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
    DriveSwatch {
        anchors.centerIn: parent
        visible: swatch.art.toString() === ""
        colour: swatch.colour
        size: 20
    }
    Rectangle {
        objectName: "ring"
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.width: 2
        border.color: swatch.selected ? swatch.Environment.palette.ink : "transparent"
    }
}
