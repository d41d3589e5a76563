import QtQuick
import Pelk.Design
import Pelk.MainWindow
import "rail/drive_rows.js" as Rows

// The rail's menus for people to look at, from the drives a built daemon served (rail/): Studio's
// tile menu ending in Mount, Footage's ending in Eject, a drive's while it mounts (its line,
// disabled), the Team place's menu of an owner and the Settings place's four sections; one row of
// each hovered, as the pointer would leave it. Render at 900x420.
Item {
    id: root
    width: 900
    height: 420
    Environment.glassBackdrop: backdrop
    Item {
        id: backdrop
        anchors.fill: parent
        Rectangle { anchors.fill: parent; color: Environment.palette.bg }
        Rectangle { x: 360; y: 80; width: 200; height: 200; radius: 100; color: Labels.driveColour("cobalt"); opacity: 0.4 }
    }
    readonly property var studio: Rows.drives.filter(d => d.id === Rows.studio)[0]
    readonly property var footage: Rows.drives.filter(d => d.id !== Rows.studio)[0]

    EntryMenu {
        x: 16
        y: 16
        entries: RailValues.driveMenu(root.studio, {})
        Component.onCompleted: { open(); currentIndex = 8 }
    }
    EntryMenu {
        x: 236
        y: 16
        entries: RailValues.driveMenu(root.footage, {})
        Component.onCompleted: { open(); currentIndex = 0 }
    }
    EntryMenu {
        x: 456
        y: 16
        entries: RailValues.driveMenu(Object.assign({}, root.studio, { working: true, line: "Mounting" }), {})
        Component.onCompleted: open()
    }
    EntryMenu {
        x: 676
        y: 16
        entries: RailValues.teamMenu(true, null, null)
        Component.onCompleted: { open(); currentIndex = 3 }
    }
    EntryMenu {
        x: 676
        y: 180
        entries: RailValues.settingsMenu(null)
        Component.onCompleted: { open(); currentIndex = 1 }
    }
}
