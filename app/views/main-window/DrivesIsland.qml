import QtQuick
import Pelk.Design
import Pelk.MainWindow

// The rail's upper island, 72 wide on popover glass (corners 12), a container named "Drives": a
// centred column (spacing 4, 12 above and below) of a tile per own drive, the "New drive" place
// for those who may make drives, and, when some drive is shared with the person, the caption
// "Shared with you" on two lines (under a 24-wide hairline when something stands above it) and a
// tile per shared drive. Drives keep their order within each group. When the column is taller
// than the island is offered it scrolls, with no scroll bar, and a tile or place taking the
// keyboard is scrolled into view. A secondary click on the island's empty area offers "New
// drive…" to those who may make drives.
//
// `drives`: drive fields as RailValues takes them; `selected`: the id of the drive the window has
// open ("" for none); `route` as RailValues reads it. The closures: openDrive(id), go(place),
// show(ask), finder(id), newDrive(), mount(id), eject(id).
FluidGlass {
    id: island
    property var drives: []
    property string selected: ""
    property string route: ""
    property bool makesDrives: false
    property var openDrive: function(id) {}
    property var go: function(place) {}
    property var show: function(ask) {}
    property var finder: function(id) {}
    property var newDrive: function() {}
    property var mount: function(id) {}
    property var eject: function(id) {}

    readonly property var ownDrives: drives.filter(d => (d.sharedBy || "") === "")
    readonly property var sharedDrives: drives.filter(d => (d.sharedBy || "") !== "")
    // Whether the column is scrolled rather than shown whole.
    readonly property bool scrolls: flick.contentHeight > flick.height + 0.5

    width: 72
    implicitWidth: 72
    implicitHeight: stack.implicitHeight + 24
    radius: 12
    blending: FluidGlass.WithinWindow
    Accessible.role: Accessible.Grouping
    Accessible.name: "Drives"

    function call(fn, ...args) { if (typeof fn === "function") fn(...args) }
    // Scrolls the column the least that shows `item` whole (with the column's 12 of inset when it
    // is the first or the last), so the keyboard never rests on a tile out of view.
    function reveal(item) {
        if (!scrolls) return
        const top = item.mapToItem(stack, 0, 0).y + stack.y
        const bottom = top + item.height
        const inset = 12
        let y = flick.contentY
        if (top - inset < y) y = top - inset
        else if (bottom + inset > y + flick.height) y = bottom + inset - flick.height
        flick.contentY = Math.max(0, Math.min(y, flick.contentHeight - flick.height))
    }

    // Under the tiles, so a secondary click there is the island's own.
    MouseArea {
        objectName: "islandMenuArea"
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: {
            islandMenu.entries = RailValues.islandMenu(island.makesDrives, island.show)
            if (islandMenu.entries.length > 0) islandMenu.popup()
        }
    }
    EntryMenu {
        id: islandMenu
        objectName: "islandMenu"
    }

    Component {
        id: tileOf
        RailDrive {
            required property var modelData
            drive: modelData
            objectName: "tile-" + modelData.id
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            selected: RailValues.tileSelected(island.route, island.selected, drive.id)
            open: () => island.call(island.openDrive, drive.id)
            finder: () => island.call(island.finder, drive.id)
            links: () => { island.call(island.openDrive, drive.id); island.call(island.go, "links") }
            trash: () => { island.call(island.openDrive, drive.id); island.call(island.go, "trash") }
            settings: () => island.call(island.show, RailValues.driveSettingsAsk(drive.id))
            mount: () => island.call(island.mount, drive.id)
            eject: () => island.call(island.eject, drive.id)
            onActiveFocusChanged: if (activeFocus) island.reveal(this)
        }
    }

    Flickable {
        id: flick
        objectName: "scroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: stack.implicitHeight + 24
        interactive: island.scrolls
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: stack
            objectName: "stack"
            y: 12
            width: flick.width
            spacing: 4

            Repeater {
                objectName: "ownTiles"
                model: island.ownDrives
                delegate: tileOf
            }
            RailPlace {
                objectName: "newDrive"
                visible: island.makesDrives
                anchors.horizontalCenter: parent.horizontalCenter
                symbol: "plus"
                title: "New drive"
                on: false
                action: () => island.call(island.newDrive)
                menu: RailValues.newDriveMenu(island.newDrive)
                onActiveFocusChanged: if (activeFocus) island.reveal(this)
            }
            Column {
                objectName: "sharedCaption"
                visible: island.sharedDrives.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 2
                topPadding: 4
                bottomPadding: 4
                Accessible.role: Accessible.StaticText
                Accessible.name: "Shared with you"
                Rectangle {
                    objectName: "sharedRule"
                    visible: island.ownDrives.length > 0 || island.makesDrives
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 24
                    height: 1
                    color: island.palette_.edge
                }
                Text {
                    objectName: "sharedText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Shared with you".replace(" ", "\n")
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    maximumLineCount: 2
                    font: Tokens.textStyle("caption2")
                    color: island.palette_.ink3
                    Accessible.ignored: true
                }
            }
            Repeater {
                objectName: "sharedTiles"
                model: island.sharedDrives
                delegate: tileOf
            }
        }
    }
}
