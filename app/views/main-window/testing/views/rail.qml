import QtQuick
import Pelk.Design
import Pelk.MainWindow
import "rail/drive_rows.js" as Rows

// The rail drawn from the drives a built daemon served (rail/, written by pelk-drive-rows): Studio,
// one's own and not mounted, in its ghost art and open; Footage, shared by Atlas, with the
// workspace's mark under the caption; the New drive place; the utility island of a team's owner
// on the Team place. Beside it: a rail of shared drives alone (the caption without its rule) with
// the island of someone on no team; the empty strip; a tall island scrolled to its end. Then the
// drive menu of Studio on its trash (the daemon's trash count), and the unmounted bar as it
// stands, after a failed mount, and mounting again. Render at 760x640.
Item {
    id: root
    width: 760
    height: 640
    Environment.glassBackdrop: backdrop
    ViewEnvironment.driveGhost: ({ dark: "qrc:/pelk-tray/DriveUnmountedDark.svg",
                                   light: "qrc:/pelk-tray/DriveUnmountedLight.svg" })
    readonly property var studio: Rows.drives.filter(d => d.id === Rows.studio)[0]
    readonly property var shared: Rows.drives.filter(d => (d.sharedBy || "") !== "")
    readonly property var many: {
        const out = []
        for (let k = 0; k < 9; ++k) {
            const d = Rows.drives[k % Rows.drives.length]
            out.push(Object.assign({}, d, { id: d.id + "-" + k, sharedBy: "" }))
        }
        return out
    }

    Item {
        id: backdrop
        anchors.fill: parent
        Rectangle { anchors.fill: parent; color: Environment.palette.bg }
        Rectangle { x: 40; y: 120; width: 220; height: 220; radius: 110; color: Labels.driveColour("cobalt"); opacity: 0.35 }
        Rectangle { x: 420; y: 380; width: 200; height: 200; radius: 100; color: Labels.driveColour("ember"); opacity: 0.3 }
    }

    Row {
        x: 16
        y: 16
        spacing: 16

        Column {
            spacing: 8
            DrivesIsland {
                drives: Rows.drives
                selected: Rows.studio
                makesDrives: true
            }
            UtilityIsland {
                route: "team"
                accountName: "Ana Ortiz"
                onATeam: true
                runsTheTeam: true
            }
        }
        Column {
            spacing: 8
            DrivesIsland {
                drives: root.shared
                selected: root.shared[0].id
                route: "settings"
            }
            UtilityIsland {
                route: "account"
                accountName: "Ana Ortiz"
            }
        }
        DrivesIsland {
            drives: []
        }
        DrivesIsland {
            id: tall
            objectName: "tall"
            height: 300
            drives: root.many
            selected: root.many[2].id
            Component.onCompleted: {
                const scroller = findChild(tall, "scroller")
                if (scroller) scroller.contentY = scroller.contentHeight - scroller.height
            }
            function findChild(item, name) {
                for (let i = 0; i < item.children.length; ++i) {
                    const c = item.children[i]
                    if (c.objectName === name) return c
                    const found = findChild(c, name)
                    if (found) return found
                }
                return null
            }
        }
        FluidGlass {
            width: menu.width
            height: menu.height
            radius: 12
            DriveMenu {
                id: menu
                drive: root.studio
                route: "trash"
                trashCount: Rows.trashCount
            }
        }
    }

    Column {
        x: 16
        y: 400
        width: root.width - 32
        spacing: 12
        UnmountedBar {
            width: parent.width
            drive: root.studio
        }
        UnmountedBar {
            width: parent.width
            drive: Object.assign({}, root.studio, {
                mountFailure: "Mount failed: Failed to mount Windows share: Connection refused" })
        }
        UnmountedBar {
            width: parent.width
            drive: Object.assign({}, root.studio, { working: true, line: "Mounting",
                                                    mountFailure: "Hidden while a new attempt runs." })
        }
    }
}
