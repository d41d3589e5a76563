import QtQuick
import Qt5Compat.GraphicalEffects
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Chrome
import Pelk.Settings
import Pelk.MainWindow.Shell

// The main window once the person is past the first run: over a full-window backdrop, the content
// (the current folder, or the panel of a place), the chrome (the drag strip, the title row, the
// drives and utility islands on the left, the alerts column and the overlays), the inspector on
// the right and the player over everything. `shell` (a MainWindowShell) holds the inputs and
// decides every inset, size and animation; this file places what it decides.
//
// The slots the window fills: `folder` (the content while browsing; it reads `shell`,
// `contentLeading` and `trailingInset`, and attaches its scroll view to `wall`), `panel` (a
// place's page; it reads `shell.route`), `titleRow`, `alerts` (the content and the places move
// down by its height while it says something), `overlays` (the overlay slot),
// `sheet` and `updateSheet` (drawn over everything, the rest blurred 6 beneath while one is set).
// `previews`, the shell's item verbs, its ghost art for drives that are not mounted, whether the
// browser is offline and the confirmation host are handed to everything inside through the view
// environment; confirmations asked inside appear over the shell. The window's own
// buttons (`titleBar` says where) fade out with the islands.
Item {
    id: root
    property MainWindowShell shell: MainWindowShell {}
    property Component folder: null
    property Component panel: null
    property Component titleRow: null
    property Component alerts: null
    property Component overlays: null
    property Component sheet: null
    property Component updateSheet: null
    property PreviewService previews: null
    // The player of the clip the cinema shows; null draws the card that says why it cannot play.
    property QtObject player: null
    // Watches the folder's scrolling and hides the islands; a new one per shell.
    property QtObject wall: WallScroll {}
    readonly property alias confirmHost: hosting.host
    // Where the window's own buttons sit, for the title row to leave them room.
    readonly property var titleBar: windowChrome.titleBar

    // The moving values: each follows the shell's value with the animation of the change.
    property real islandsFraction: shell.islandsShown
    property real contentLeading: shell.contentLeading
    property real trailingInset: shell.trailingInset
    property real layersOpacity: shell.cinema ? 0 : 1
    property real inspectorOpacity: shell.inspectorShown ? 1 : 0
    property real cinemaOpacity: shell.cinemaShown ? 1 : 0
    property real blurRadius: shell.sheetUp || shell.updateSheetUp ? 6 : 0
    // While the alerts column says something, the content and the places stand below it, 12 under
    // its last alert as the alerts stand from each other, so no alert lies over a title, a header or
    // the Mount key. The inspector keeps its place beside them.
    readonly property real alertsDrop: alertsSlot.item && alertsSlot.item.height > 0 ? alertsSlot.item.height + 12 : 0
    readonly property string layerMotion: shell.layerMotion
    readonly property string shellMotion: shell.shellMotion

    Behavior on islandsFraction { enabled: root.layerMotion !== ""; ShellMove { motion: root.layerMotion } }
    Behavior on contentLeading { enabled: root.layerMotion !== ""; ShellMove { motion: root.layerMotion } }
    Behavior on trailingInset { enabled: root.layerMotion !== ""; ShellMove { motion: root.layerMotion } }
    Behavior on layersOpacity { enabled: root.layerMotion !== ""; ShellMove { motion: root.layerMotion } }
    Behavior on inspectorOpacity { enabled: root.layerMotion !== ""; ShellMove { motion: root.layerMotion } }
    Behavior on cinemaOpacity { enabled: root.layerMotion !== ""; ShellMove { motion: root.layerMotion } }
    Behavior on blurRadius { enabled: root.shellMotion !== ""; ShellMove { motion: root.shellMotion } }

    Binding { target: root.shell; property: "windowWidth"; value: root.width }
    Binding { target: root.shell; property: "windowHeight"; value: root.height }
    Binding { target: root.shell; property: "wall"; value: root.wall }
    Binding { target: root.shell; property: "reduceMotion"; value: root.Environment.reduceMotion }
    Binding { target: root.shell; property: "sheetUp"; value: root.sheet !== null }
    Binding { target: root.shell; property: "updateSheetUp"; value: root.updateSheet !== null }

    ViewEnvironment.itemVerbs: shell.itemVerbs
    ViewEnvironment.driveGhost: shell.driveGhost
    ViewEnvironment.browserOffline: shell.browserOffline
    ViewEnvironment.confirmHost: hosting.host
    Binding {
        target: root.ViewEnvironment
        property: "previews"
        value: root.previews
        when: root.previews !== null
    }

    Item {
        id: stack
        objectName: "layers"
        anchors.fill: parent
        layer.enabled: root.blurRadius > 0
        layer.effect: FastBlur { objectName: "sheetBlur"; radius: root.blurRadius; transparentBorder: false }

        HoverHandler {
            objectName: "reveal"
            onPointChanged: root.shell.pointerMoved(point.position.x, point.position.y)
        }

        // The layers are listed in the order the keyboard's Tab walks them, the reading order of the
        // window from its top-left: the title row, the rail's drives and utility islands and the
        // alerts (the chrome), the content, the inspector, then the overlays; their z keeps what is
        // drawn over what.
        Item {
            id: chrome
            objectName: "chromeLayer"
            anchors.fill: parent
            z: 1
            opacity: root.layersOpacity
            enabled: !root.shell.cinema
            Environment.glassBackdrop: ground
            // An island that takes keyboard focus brings the islands back.
            Environment.islandFocus: function(focused) { root.shell.revealIslands() }

            WindowDragHandle {
                objectName: "dragStrip"
                width: parent.width
                height: 80
            }
            MouseArea {
                objectName: "outsideTap"
                anchors.fill: parent
                visible: root.shell.overlay !== ""
                Accessible.ignored: true
                onClicked: root.shell.setOverlay("")
            }
            IslandAside {
                objectName: "titleRow"
                x: 16
                y: 16
                z: 1
                width: Math.max(0, parent.width - 32)
                height: 48
                shown: root.islandsFraction
                edge: Qt.TopEdge
                Loader {
                    id: titleRowSlot
                    objectName: "titleRowSlot"
                    sourceComponent: root.titleRow
                    // A row that asks where the window's own buttons sit is told.
                    onLoaded: if ("titleBar" in item) item.titleBar = Qt.binding(() => root.titleBar)
                }
            }
            IslandIn {
                objectName: "drivesIsland"
                index: 2
                x: 16
                y: 80
                width: 72
                height: Math.min(drives.implicitHeight, root.shell.drivesMaxHeight)
                IslandAside {
                    shown: root.islandsFraction
                    edge: Qt.LeftEdge
                    DrivesIsland {
                        id: drives
                        objectName: "drives"
                        drives: root.shell.drives
                        selected: root.shell.selectedDrive
                        route: root.shell.route
                        makesDrives: root.shell.makesDrives
                        openDrive: id => root.shell.openDrive(id)
                        go: place => root.shell.goPlace(place)
                        show: ask => root.shell.showWindow(ask)
                        finder: id => root.shell.revealDrive(id)
                        newDrive: () => root.shell.newDrive()
                        mount: id => root.shell.mount(id)
                        eject: id => root.shell.eject(id)
                    }
                }
            }
            IslandIn {
                objectName: "utilityIsland"
                index: 3
                x: 16
                y: parent.height - 16 - height
                width: 72
                height: utility.implicitHeight
                onHeightChanged: root.shell.setUtilityHeight(height)
                Component.onCompleted: root.shell.setUtilityHeight(height)
                IslandAside {
                    shown: root.islandsFraction
                    edge: Qt.LeftEdge
                    UtilityIsland {
                        id: utility
                        objectName: "utility"
                        route: root.shell.route
                        accountName: root.shell.accountName
                        accountPicture: root.shell.accountPicture
                        onATeam: root.shell.onATeam
                        runsTheTeam: root.shell.makesDrives
                        go: place => root.shell.togglePlace(place)
                        show: ask => root.shell.showWindow(ask)
                        invite: () => root.shell.invite()
                    }
                }
            }
            Loader {
                id: alertsSlot
                objectName: "alertsSlot"
                x: 104
                y: 80
                width: root.shell.alertsWidth
                sourceComponent: root.alerts
            }
        }

        // What the glass of the islands and the inspector blends over.
        Item {
            id: ground
            objectName: "ground"
            anchors.fill: parent
            z: 0

            Backdrop {
                objectName: "backdrop"
                anchors.fill: parent
                cinema: root.shell.cinema
            }
            Item {
                id: contentLayer
                objectName: "contentLayer"
                anchors.fill: parent
                opacity: root.layersOpacity
                enabled: !root.shell.cinema

                Loader {
                    objectName: "folderSlot"
                    y: root.alertsDrop
                    width: parent.width
                    height: Math.max(0, parent.height - root.alertsDrop)
                    active: root.shell.route === ""
                    sourceComponent: root.folder
                }
                Loader {
                    id: panelSlot
                    objectName: "panelSlot"
                    // Switching between the drive's links and its trash builds a new panel.
                    readonly property string place: root.shell.route
                    x: 104
                    y: 80 + root.alertsDrop
                    width: Math.max(0, parent.width - 104 - root.trailingInset)
                    height: Math.max(0, parent.height - 80 - root.alertsDrop)
                    active: place !== ""
                    sourceComponent: root.panel
                    onPlaceChanged: if (active && (place === "links" || place === "trash")) { active = false; active = true }
                }
            }
        }

        Item {
            id: inspectorLayer
            objectName: "inspectorLayer"
            z: 2
            // The item stays drawn while the inspector fades away.
            property var item
            x: root.width - 336
            y: 80
            width: 320
            height: Math.min(inspectorLoader.item ? inspectorLoader.item.implicitHeight : 0, root.shell.inspectorMaxHeight)
            opacity: root.inspectorOpacity
            visible: root.shell.inspectorShown || opacity > 0
            Environment.appearance: root.shell.cinema ? Environment.Dark : undefined
            // Its glass blurs the window's own ground, as the islands' does: under the player that
            // is the pitch, which keeps the dark scheme's texts legible on it.
            Environment.glassBackdrop: ground
            Binding {
                target: inspectorLayer
                property: "item"
                value: root.shell.selectedItem
                when: root.shell.inspectorShown
                restoreMode: Binding.RestoreNone
            }

            IslandIn {
                anchors.fill: parent
                index: 0
                FluidGlass {
                    objectName: "inspectorGlass"
                    radius: 12
                    blending: FluidGlass.WithinWindow
                    Flickable {
                        objectName: "inspectorScroll"
                        anchors.fill: parent
                        contentWidth: width
                        contentHeight: inspectorLoader.item ? inspectorLoader.item.implicitHeight : 0
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        Loader {
                            id: inspectorLoader
                            active: inspectorLayer.visible && inspectorLayer.item !== undefined
                            sourceComponent: Inspector {
                                objectName: "inspector"
                                item: inspectorLayer.item
                                page: root.shell.page
                                role: root.shell.role
                                tint: root.shell.driveTint
                                shareSoon: root.shell.actions ? root.shell.actions.shareSoon : false
                                onKeep: root.shell.inspectorKey("keep")
                                onReveal: root.shell.inspectorKey("reveal")
                                onShare: root.shell.inspectorKey("share")
                                onAccess: root.shell.inspectorKey("access")
                                onVersions: root.shell.inspectorKey("versions")
                            }
                        }
                    }
                }
            }
        }

        // Over the chrome, under the inspector, as if it were the chrome's.
        Item {
            objectName: "overlayLayer"
            anchors.fill: parent
            z: 1.5
            opacity: root.layersOpacity
            enabled: !root.shell.cinema
            Environment.glassBackdrop: ground
            Environment.islandFocus: function(focused) { root.shell.revealIslands() }
            Loader {
                objectName: "overlaySlot"
                anchors.fill: parent
                sourceComponent: root.overlays
            }
        }

        Loader {
            id: cinemaLayer
            objectName: "cinemaLayer"
            z: 3
            // The clip stays drawn while the player fades away.
            property var item
            anchors.fill: parent
            opacity: root.cinemaOpacity
            active: (root.shell.cinemaShown || opacity > 0) && item !== undefined
            Binding {
                target: cinemaLayer
                property: "item"
                value: root.shell.cinemaItem
                when: root.shell.cinemaShown
                restoreMode: Binding.RestoreNone
            }
            sourceComponent: Cinema {
                objectName: "cinema"
                item: cinemaLayer.item
                folder: root.shell.page.title
                player: root.player
                inspector: root.shell.inspectorShown
                mounted: root.shell.cinemaMounted
                onDownload: root.shell.downloadCinemaItem()
                onToggleInspector: root.shell.toggleCinemaInspector(cinemaLayer.item)
                onClose: root.shell.setCinema(false)
                onMount: root.shell.mountOpen()
            }
        }
    }

    // The window's own buttons, gone with the islands, and its resize edges.
    WindowChrome {
        id: windowChrome
        objectName: "windowChrome"
        anchors.fill: parent
        lightsHidden: root.shell.lightsHidden
    }

    // The update sheet, else the sheet. A sheet that closes stays until it has faded out (a view
    // with `leave` says when with `gone`); the update sheet comes and goes at once, and a sheet
    // opened again while it fades comes back.
    Loader {
        id: sheetSlot
        objectName: "sheetSlot"
        anchors.fill: parent
        z: 50
        readonly property Component wanted: root.updateSheet !== null ? root.updateSheet : root.sheet
        property Component showing: null
        sourceComponent: showing
        Component.onCompleted: showing = wanted
        onWantedChanged: {
            if (wanted === null && item !== null && typeof item.leave === "function") {
                item.leave()
                return
            }
            if (wanted !== null && wanted === showing && item !== null && typeof item.enter === "function") item.enter()
            showing = wanted
        }
        Connections {
            target: sheetSlot.item
            ignoreUnknownSignals: true
            function onGone() { if (sheetSlot.wanted === null) sheetSlot.showing = null }
        }
    }

    ConfirmHosting { id: hosting }
}
