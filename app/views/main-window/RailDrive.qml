import QtQuick
import Pelk.Design
import Pelk.MainWindow

// A drive's tile in the rail: its DrivePicture of 24 centred on a 40 x 40 row button (corners 8,
// the selection wash while `selected`) that takes clicks over its whole square; a drive shared by
// another workspace wears that workspace's mark (12, forest) over the picture's bottom trailing
// corner, moved 4 right and 4 down. A change of `mounted` fades the new picture in on the quick
// curve, at once under reduce motion. Its tooltip and accessible name are the drive's summary. A
// click runs `open`; a secondary click opens the menu of the drive's verbs, which run the tile's
// own closures. `drive` is a drive's fields as RailValues takes them.
RowButton {
    id: tile
    property var drive: ({})
    property var open: function() {}
    property var finder: function() {}
    property var links: function() {}
    property var trash: function() {}
    property var settings: function() {}
    property var mount: function() {}
    property var eject: function() {}
    readonly property string summary: RailValues.summary(drive)
    readonly property bool mounted: drive.mounted === true

    implicitWidth: 40
    implicitHeight: 40
    padding: 0
    radius: 8
    Accessible.name: summary
    Accessible.role: Accessible.Button
    Accessible.selectable: true
    Accessible.selected: selected
    onClicked: if (typeof open === "function") open()
    HelpTip { objectName: "tip"; text: tile.summary; shown: tile.hovered }

    contentItem: Item {
        DrivePicture {
            id: picture
            objectName: "picture"
            anchors.centerIn: parent
            side: 24
            drive: tile.drive
        }
        WorkspaceMark {
            objectName: "sharedMark"
            visible: (tile.drive.sharedBy || "") !== ""
            name: tile.drive.sharedBy || ""
            side: 12
            colour: Labels.driveColour("forest")
            x: picture.x + picture.width - width + 4
            y: picture.y + picture.height - height + 4
            Accessible.ignored: true
        }
    }

    NumberAnimation {
        id: mountFade
        objectName: "mountFade"
        target: picture
        property: "opacity"
        from: 0
        to: 1
        duration: Tokens.duration("motionDriveOnline")
        easing: Tokens.easing("motionDriveOnline")
    }
    // Only a change of a tile already shown fades; a tile arrives as it is.
    property bool shown_: false
    Component.onCompleted: shown_ = true
    onMountedChanged: {
        if (!shown_ || reduceMotion) return
        mountFade.restart()
    }

    MouseArea {
        objectName: "menuArea"
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: {
            // Built when it opens, so its entries act on the drive as it is then.
            driveMenu.entries = RailValues.driveMenu(tile.drive, tile)
            driveMenu.popup()
        }
    }
    EntryMenu {
        id: driveMenu
        objectName: "menu"
    }
}
