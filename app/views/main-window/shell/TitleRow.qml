import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Chrome
import Pelk.MainWindow.Shell
import Pelk.Columns

// The row across the top of the main window, 48 high: on the left the window bar island (the
// workspace pill with its menu, where the person is, the drive's menu button), on the right the
// view bar island, at least 32 apart; the window bar gives up width first. `shell` (a
// MainWindowShell) holds what both show and every move they make; `titleBar` (where the window's
// own buttons sit, which the shell hands in) keeps the bars' content clear of them, and before the
// chrome has seated the buttons, while glass is drawn still, wells are drawn where they will be.
// The drive menu hangs from the bar's trailing corner, 56 below its top, while it is the open
// overlay and the page has a drive; Escape closes it. The view bar's density switch flips the
// column density stored in the defaults (`defaultsPath`; empty: the application's own), the one
// the column browser reads. The row keeps no state of its own.
Item {
    id: row
    property MainWindowShell shell: null
    // { leading, trailing, seated, lights: [rect] } as the chrome reports it; no buttons until it is told.
    property var titleBar: ({ leading: 0, trailing: 0, seated: true, lights: [] })
    property string defaultsPath: ""
    readonly property real leadingInset: shell ? shell.windowBarLeading(titleBar.leading) : 16
    readonly property real trailingInset: shell ? shell.viewBarTrailing(titleBar.trailing || 0) : 12
    readonly property var wells: shell ? shell.lightWells(titleBar.lights, titleBar.seated, Environment.glassStill) : []
    readonly property bool driveMenuShown: shell ? shell.driveMenuShown : false
    readonly property alias windowBar: bar
    readonly property alias viewBar: views

    implicitHeight: 48

    IslandIn {
        id: windowIsland
        objectName: "windowBarIsland"
        index: 0
        height: 48
        width: Math.max(0, Math.min(row.leadingInset + bar.idealWidth + 16, row.width - 32 - viewIsland.width))

        Item {
            FluidGlass {
                objectName: "windowBarGlass"
                anchors.fill: parent
                radius: 12
                blending: FluidGlass.WithinWindow
            }
            WindowDragHandle {
                objectName: "windowBarDrag"
                anchors.centerIn: parent
                width: parent.width
                height: parent.height
            }
            WindowBar {
                id: bar
                objectName: "windowBar"
                x: row.leadingInset
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - row.leadingInset - 16)
                page: row.shell ? row.shell.page : ({ drive: null, trail: [] })
                workspace: row.shell ? row.shell.workspace : null
                open: row.shell ? row.shell.overlay === "workspaces" : false
                menuOpen: row.shell ? row.shell.overlay === "driveMenu" : false
                place: row.shell ? row.shell.placeTitle : ""
                drivePlace: row.shell ? row.shell.drivePlaceTitle : ""
                pillMenu: row.shell ? row.shell.workspaceMenu : []
                onToggleWorkspaces: row.shell.toggleWorkspaces()
                onCrumb: (position) => row.shell.openCrumb(position)
                onMenu: row.shell.toggleDriveMenu()
            }
            Item {
                objectName: "lightWells"
                anchors.fill: parent
                Accessible.ignored: true
                Repeater {
                    model: row.wells
                    Rectangle {
                        required property rect modelData
                        objectName: "well"
                        x: modelData.x
                        y: modelData.y
                        width: modelData.width
                        height: modelData.height
                        radius: Math.min(width, height) / 2
                        color: Environment.palette.quietFillStrong
                        Accessible.ignored: true
                    }
                }
            }

            // The drive menu's appearance, 0 gone to 1 shown: it fades in scaling from 0.97 about
            // its top-right corner, and out the same way, with the motion the shell chose for the
            // overlay's change (none under reduce motion).
            QtObject {
                id: menuMotion
                property real shown: row.driveMenuShown ? 1 : 0
                Behavior on shown {
                    enabled: row.shell !== null && row.shell.layerMotion !== ""
                    ShellMove { motion: row.shell ? row.shell.layerMotion : "" }
                }
            }
            Loader {
                id: driveMenuLoader
                objectName: "driveMenuSlot"
                // The last drive shown stays drawn while the menu fades away.
                property var drive: null
                active: drive !== null && (row.driveMenuShown || menuMotion.shown > 0)
                x: parent.width - width
                y: 56
                opacity: menuMotion.shown
                enabled: row.driveMenuShown
                transform: Scale {
                    origin.x: driveMenuLoader.width
                    origin.y: 0
                    xScale: 0.97 + 0.03 * menuMotion.shown
                    yScale: xScale
                }
                Binding {
                    target: driveMenuLoader
                    property: "drive"
                    value: row.shell ? row.shell.page.drive : null
                    when: row.driveMenuShown
                    restoreMode: Binding.RestoreNone
                }
                onLoaded: item.forceActiveFocus()
                sourceComponent: FluidGlass {
                    objectName: "driveMenuGlass"
                    radius: 12
                    blending: FluidGlass.WithinWindow
                    covers: true
                    // The chrome's backdrop holds the page, which the islands blur where they
                    // stand beside it; the menu opens over the page and hides it, so its glass
                    // blurs nothing and lays the page colour under its tint.
                    Environment.glassBackdrop: null
                    width: menu.implicitWidth
                    height: menu.implicitHeight
                    focus: true
                    Keys.onEscapePressed: row.shell.setOverlay("")
                    DriveMenu {
                        id: menu
                        objectName: "driveMenu"
                        drive: driveMenuLoader.drive
                        route: row.shell.route
                        trashCount: row.shell.trashCount
                        go: place => row.shell.goPlace(place)
                        settings: () => row.shell.driveSettings()
                    }
                }
            }
        }
    }

    IslandIn {
        id: viewIsland
        objectName: "viewBarIsland"
        index: 1
        x: row.width - width
        height: 48
        width: views.implicitWidth + 12 + row.trailingInset

        Item {
            FluidGlass {
                objectName: "viewBarGlass"
                anchors.fill: parent
                radius: 12
                blending: FluidGlass.WithinWindow
            }
            ViewBar {
                id: views
                objectName: "viewBar"
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                page: row.shell ? row.shell.page : ({ drive: null, items: [], picked: "" })
                browsing: row.shell ? row.shell.route === "" : false
                cinema: row.shell ? row.shell.cinema : false
                inspector: row.shell && row.shell.state ? row.shell.state.inspector : false
                onSearch: row.shell.search()
                onPick: (view) => row.shell.pickView(view)
                onPlayCinema: row.shell.setCinema(true)
                onToggleInspector: row.shell.toggleInspector()
                densitySwitch: Component {
                    ColumnDensityToggle {
                        objectName: "densityToggle"
                        density: ColumnDensity { defaultsPath: row.defaultsPath }
                    }
                }
            }
        }
    }
}
