import QtQuick
import QtQuick.Controls
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.Mosaic

// The main window's root over a MainWindowView (`view`): the first run while the view's gate says
// so, otherwise the shell with its slots filled. The window's content tells the view when it comes
// on screen and leaves it. Slots whose own views are not part of the window yet hold plain
// stand-ins: the first run (a sign-in key), the title row (the window bar and the view bar), the
// folder (the page as a list or a mosaic, or its state's sentence).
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

            titleRow: Component {
                Item {
                    objectName: "titleRow"
                    WindowBar {
                        objectName: "windowBar"
                        x: Math.max(shellItem.titleBar.leading, 16)
                        width: Math.min(560, parent.width - viewBar.width - 16 - x)
                        height: 48
                        workspace: root.view.shell.workspace
                        page: root.view.shell.page
                        onCrumb: index => root.view.openCrumb(index)
                    }
                    ViewBar {
                        id: viewBar
                        objectName: "viewBar"
                        anchors.right: parent.right
                        browsing: root.view.shell.route === ""
                        cinema: root.view.shell.cinema
                        inspector: root.view.shell.state.inspector
                        page: root.view.shell.page
                        onPick: view => root.view.pickView(view)
                    }
                }
            }

            folder: Component {
                Item {
                    id: folderArea
                    objectName: "folder"
                    readonly property real usable: shellItem.width - (shellItem.trailingInset - 16)
                    readonly property var page: root.view.shell.page
                    readonly property bool listed: page.phase === "loaded"
                    readonly property bool mosaic: listed && root.view.layout === "mosaic"

                    Text {
                        objectName: "folderSentence"
                        visible: !folderArea.listed
                        x: shellItem.contentLeading + 8
                        y: 112
                        width: folderArea.usable - x - 24
                        wrapMode: Text.Wrap
                        color: Environment.palette.ink2
                        font.pixelSize: 15
                        text: folderArea.page.phase === "loading" ? "Listing " + folderArea.page.title + "…"
                                                                 : (folderArea.page.sentence || "")
                    }
                    Flickable {
                        objectName: "folderScroll"
                        visible: folderArea.listed
                        anchors.fill: parent
                        contentWidth: width
                        contentHeight: (folderArea.mosaic ? 80 + marquee.height : 96 + list.height) + 88
                        clip: true
                        Marquee {
                            id: marquee
                            objectName: "mosaic"
                            visible: folderArea.mosaic
                            x: shellItem.contentLeading
                            y: 80
                            width: folderArea.usable - shellItem.contentLeading
                            expectedWidth: width
                            items: folderArea.mosaic ? folderArea.page.items : []
                            tint: root.view.shell.driveTint
                            selection: root.view.shell.state.selection
                            onOpen: item => root.view.shell.openItem(item)
                        }
                        ItemList {
                            id: list
                            objectName: "list"
                            visible: folderArea.listed && !folderArea.mosaic
                            x: shellItem.contentLeading + 8
                            y: 96
                            width: folderArea.usable - shellItem.contentLeading - 8 - 24
                            items: visible ? folderArea.page.items : []
                            tint: root.view.shell.driveTint
                            selection: root.view.shell.state.selection
                            onOpen: item => root.view.shell.openItem(item)
                        }
                    }
                }
            }
        }
    }
}
