import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell

// The shell's overlay slot: what drops over the window while the rest stays live, by the shell's
// `overlayView`. The workspace list hangs from the top band just right of the rail; the transfers
// tray stands 16 above the bottom edge, centred across the width right of the rail; with no
// overlay open and transfers in flight the transfers pill stands there instead, keeping clear of
// the inspector (`pillTrailing`) and hiding with the rail. The drive menu hangs from the window bar,
// so this slot holds nothing while it is open.
//
// Each view fades in while growing from 0.97 (the list about its top-leading corner, the tray and
// the pill about their bottom centre) and fades out again with the motion the shell chose for the
// change; under reduce motion they come and go at once. A view leaving keeps what it showed until
// it has faded. Clicks on an overlay stay with it; a click anywhere else reaches the shell's
// outside-tap catcher beneath, which closes the overlay. Escape closes the list and the tray, but
// not while a sheet is up over them: the sheet takes the key alone.
//
// `shellView` is the Shell this fills: its `shell`, moving islands fraction and layer motion.
Item {
    id: overlays
    property Shell shellView: null
    readonly property MainWindowShell shell: shellView && shellView.shell ? shellView.shell : null
    readonly property string slotView: shell ? shell.overlayView : ""
    readonly property string motion: shellView && shellView.layerMotion ? shellView.layerMotion : ""
    readonly property real islandsShown: shellView ? shellView.islandsFraction : 1
    readonly property bool sheetOver: shell !== null && (shell.sheetUp || shell.updateSheetUp)

    property real pillTrailing: shell ? shell.pillTrailing : 16
    Behavior on pillTrailing { enabled: overlays.motion !== ""; ShellMove { motion: overlays.motion } }

    // One overlay's frame: `wanted` while the shell shows it; `shown` follows with the change's
    // `motion`, and the frame draws until it has faded.
    component Frame: Item {
        id: frame
        property bool wanted: false
        property string motion
        property real shown: wanted ? 1 : 0
        Behavior on shown { enabled: frame.motion !== ""; ShellMove { motion: frame.motion } }
        readonly property bool live: wanted || shown > 0
        opacity: shown
        scale: 0.97 + 0.03 * shown
        visible: live
    }

    // Keeps clicks on an overlay's own background from reaching the outside-tap catcher.
    component Swallow: MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        Accessible.ignored: true
    }

    Frame {
        id: listFrame
        objectName: "workspaceListFrame"
        wanted: overlays.slotView === "workspaces"
        motion: overlays.motion
        x: 104
        y: 80
        width: listLoader.item ? listLoader.item.implicitWidth : 0
        height: listLoader.item ? listLoader.item.implicitHeight : 0
        transformOrigin: Item.TopLeft

        Shortcut {
            sequence: "Escape"
            enabled: listFrame.wanted && !overlays.sheetOver
            onActivated: overlays.shell.setOverlay("")
        }
        Loader {
            id: listLoader
            objectName: "workspaceListLoader"
            anchors.fill: parent
            active: listFrame.live && overlays.shell !== null
            sourceComponent: FluidGlass {
                objectName: "workspaceListGlass"
                implicitWidth: list.implicitWidth
                implicitHeight: list.implicitHeight
                radius: 12
                blending: FluidGlass.WithinWindow
                covers: true
                Swallow {}
                WorkspaceList {
                    id: list
                    objectName: "workspaceList"
                    anchors.fill: parent
                    workspace: overlays.shell && overlays.shell.workspace !== undefined ? overlays.shell.workspace : null
                    onClose: overlays.shell.setOverlay("")
                    onOrganization: overlays.shell.showAction({ place: "team", tab: "general" })
                    onInvite: overlays.shell.inviteAction()
                }
            }
        }
    }

    Frame {
        id: trayFrame
        objectName: "transfersTrayFrame"
        wanted: overlays.slotView === "transfers"
        motion: overlays.motion
        width: trayLoader.item ? trayLoader.item.implicitWidth : 0
        height: trayLoader.item ? trayLoader.item.implicitHeight : 0
        x: 104 + (overlays.width - 104 - width) / 2
        y: overlays.height - 16 - height
        transformOrigin: Item.Bottom

        Loader {
            id: trayLoader
            objectName: "transfersTrayLoader"
            anchors.fill: parent
            active: trayFrame.live && overlays.shell !== null
            sourceComponent: FluidGlass {
                objectName: "transfersTrayGlass"
                implicitWidth: tray.implicitWidth
                implicitHeight: tray.implicitHeight
                radius: 12
                blending: FluidGlass.WithinWindow
                covers: true
                Swallow {}
                // Escape is the tray's own close key.
                TransfersTray {
                    id: tray
                    objectName: "transfersTray"
                    escapeCloses: !overlays.sheetOver
                    rows: overlays.shell ? overlays.shell.transfers : []
                    note: overlays.shell ? overlays.shell.transfersNote : ""
                    onAct: (row, action) => overlays.shell.transferAction(row, action)
                    onClearNeverLanded: (choice) => overlays.shell.clearNeverLanded(choice)
                    onClose: overlays.shell.setOverlay("")
                }
            }
        }
    }

    Frame {
        id: pillFrame
        objectName: "transfersPillFrame"
        wanted: overlays.slotView === "pill"
        motion: overlays.motion
        // The rows last shown, so a pill whose transfers ended fades out as it was.
        property var rows: []
        Binding {
            target: pillFrame
            property: "rows"
            value: overlays.shell ? overlays.shell.transfers : []
            when: pillFrame.wanted
            restoreMode: Binding.RestoreNone
        }
        width: pillLoader.item ? pillLoader.item.implicitWidth : 0
        height: pillLoader.item ? pillLoader.item.implicitHeight : 0
        x: 104 + (overlays.width - 104 - overlays.pillTrailing - width) / 2
        y: overlays.height - 16 - height
        transformOrigin: Item.Bottom

        Loader {
            id: pillLoader
            objectName: "transfersPillLoader"
            anchors.fill: parent
            active: pillFrame.live && overlays.shell !== null
            sourceComponent: IslandIn {
                index: 3
                implicitWidth: aside.implicitWidth
                implicitHeight: aside.implicitHeight
                IslandAside {
                    id: aside
                    objectName: "transfersPillAside"
                    shown: overlays.islandsShown
                    edge: Qt.BottomEdge
                    TransfersPill {
                        objectName: "transfersPill"
                        rows: pillFrame.rows
                        tint: overlays.shell ? overlays.shell.driveTint : "transparent"
                        onOpen: overlays.shell.setOverlay("transfers")
                    }
                }
            }
        }
    }
}
