import QtQuick
import Pelk.Design
import Pelk.Mounting
import Pelk.Settings

// One colour a drive can wear: a 40 x 40 row button of radius 10 showing the colour's artwork (or
// its swatch at 20) 4 in from its edges, outlined 1 inside its edge in ink while selected. Its tip
// is the colour's shown name; a screen reader hears "Colour " and that name, and whether it is the
// one selected. `pick` runs on a press.
RowButton {
    id: tile
    property string colour: ""
    property var pick: null
    readonly property string shownName: DriveColours.shownName(colour)
    readonly property string image: colour !== "" ? DriveColours.source(colour).toString() : ""

    implicitWidth: 40
    implicitHeight: 40
    padding: 4
    radius: 10
    rest: "transparent"
    lit: false
    ring: false
    hovers: true
    fills: true
    Accessible.role: Accessible.Button
    Accessible.name: "Colour " + shownName
    Accessible.selectable: true
    Accessible.selected: selected
    onClicked: if (typeof pick === "function") pick()

    contentItem: Item {
        Image {
            id: picture
            objectName: "tileImage"
            anchors.fill: parent
            visible: tile.image !== "" && status !== Image.Error
            source: tile.image
            sourceSize: Qt.size(64, 64)
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
        DriveSwatch {
            objectName: "tileSwatch"
            anchors.centerIn: parent
            visible: !picture.visible
            colour: tile.colour
            size: 20
        }
    }
    Rectangle {
        objectName: "selectionOutline"
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: tile.selected ? tile.Environment.palette.ink : "transparent"
    }
    HoverHandler { id: hover }
    HelpTip { text: tile.shownName; shown: hover.hovered }
}
