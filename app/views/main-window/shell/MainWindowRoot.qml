import QtQuick
import QtQuick.Controls
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell

// The main window's root over a MainWindowView (`view`): the first run while the view's gate says
// so, otherwise the shell with its slots filled, the alert column among them while the view's
// alerts have something to say; over everything, the safeguard question while one is open. The
// window's content tells the view when it comes on screen and leaves it. The first run and the
// versions sheet are not part of the window yet; their slots hold plain stand-ins: a sign-in key,
// and the asked file's path on the scrim.
Item {
    id: root
    objectName: "mainWindowRoot"
    // A MainWindowView (pictures hand a stand-in with the same members).
    property QtObject view: null

    Component.onCompleted: if (root.view) root.view.appeared()
    Component.onDestruction: if (root.view) root.view.disappeared()

    Loader {
        objectName: "firstRunSlot"
        anchors.fill: parent
        active: root.view !== null && root.view.showsFirstRun
        sourceComponent: firstRunStandIn
    }

    Loader {
        objectName: "shellSlot"
        anchors.fill: parent
        active: root.view !== null && !root.view.showsFirstRun
        sourceComponent: shellView
    }

    SafeguardCard {
        alerts: root.view ? root.view.alerts || null : null
    }

    Component {
        id: firstRunStandIn
        Rectangle {
            objectName: "firstRun"
            color: Environment.palette.bg
            Column {
                anchors.centerIn: parent
                spacing: 16
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "PELK DRIVE"
                    color: Environment.palette.ink
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                }
                Button {
                    objectName: "firstRunSignIn"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Sign in"
                    Accessible.name: "Sign in"
                    onClicked: root.view.firstRunSignIn()
                }
            }
        }
    }

    Component {
        id: shellView
        Shell {
            id: shellItem
            objectName: "shell"
            shell: root.view.shell
            previews: root.view.previews
            player: root.view.player

            titleRow: Component { TitleRow { shell: root.view.shell; titleBar: shellItem.titleBar } }
            folder: Component { FolderContent { shell: shellItem } }
            overlays: Component { OverlayLayer { shellView: shellItem } }
            alerts: Component {
                AlertColumn {
                    content: root.view.alerts && root.view.alerts.shown ? alertPanel : null
                }
            }
            sheet: root.view.sheet !== "" ? sheetStandIn : null

            Component {
                id: alertPanel
                AlertPanel { alerts: root.view.alerts }
            }

            // The versions sheet's own view is not part of the window yet: its file on the scrim.
            Component {
                id: sheetStandIn
                SheetScrim {
                    shellView: shellItem
                    onClose: root.view.closeSheet()
                    content: Component {
                        Column {
                            padding: 24
                            spacing: 8
                            Text {
                                text: "Versions"
                                font: Tokens.textStyle("title2")
                                color: Environment.palette.ink
                            }
                            Text {
                                width: 360
                                elide: Text.ElideMiddle
                                text: root.view.versionsSubject.path || ""
                                font: Tokens.textStyle("body")
                                color: Environment.palette.ink2
                            }
                        }
                    }
                }
            }
        }
    }
}
