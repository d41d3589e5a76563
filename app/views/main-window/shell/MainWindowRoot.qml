import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Pelk.Account
import Pelk.CreateDrive
import Pelk.Design
import Pelk.FirstRun
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.Mounting
import Pelk.Updates
import Pelk.People
import Pelk.Versions

// The main window's root over a MainWindowView (`view`): the first run while the view's gate says
// so, otherwise the shell with its slots filled, the alert column among them while the view's
// alerts have something to say; over everything, the safeguard question while one is open, and the
// fresh sign-in's question while the view's `freshSignIn` asks one. The
// window's content tells the view when it comes on screen and leaves it. The sheet the view's
// `sheets` holds comes up on the scrim: the versions of a file, or the share, invite and transfer
// sheets by the names of their views (NamedSheet), an empty panel while those views are not part
// of the window. The update offer's what's-new sheet (`offer`) fills the shell's update slot while
// it is open. The first-run slot shows the view's first-run controller in its room: the door, the
// browser step, the wait for approval, founding, the storage choice and the all-set card, until the
// controller ends the first run. The tour's card comes up over the shell while the view holds one.
Item {
    id: root
    objectName: "mainWindowRoot"
    // A MainWindowView (pictures hand a stand-in with the same members).
    property QtObject view: null
    // The update offer (an UpdateOfferModel): its what's-new sheet comes up over the shell while open.
    property QtObject offer: null

    Component.onCompleted: if (root.view) root.view.appeared()
    Component.onDestruction: if (root.view) root.view.disappeared()

    Loader {
        objectName: "firstRunSlot"
        anchors.fill: parent
        active: root.view !== null && root.view.showsFirstRun
        sourceComponent: firstRunView
    }

    Loader {
        objectName: "shellSlot"
        anchors.fill: parent
        active: root.view !== null && !root.view.showsFirstRun
        sourceComponent: shellView
    }

    // The new-drive sheet over the shell while the view is making a drive, made afresh each time.
    Loader {
        objectName: "createDriveSlot"
        anchors.fill: parent
        // A view without the creating members (an older view, a test's) is never making a drive.
        active: !!(root.view && !root.view.showsFirstRun && root.view.creating && root.view.createDrive)
        sourceComponent: CreateDriveSheet { live: root.view ? root.view.createDrive || null : null }
    }

    // What to copy into the shown folder: several files at once, or one folder. The desktop's chooser
    // picks files or a folder, not both, so each has its own chooser; folders also come in by
    // dropping them on the window.
    FileDialog {
        id: chooseCopy
        objectName: "chooseCopyPanel"
        title: root.view ? root.view.chooseCopyTitle : ""
        fileMode: FileDialog.OpenFiles
        acceptLabel: "Copy here"
        onAccepted: root.view.copyChosen(selectedFiles)
        onRejected: root.view.chooseCopyCancelled()
    }
    FolderDialog {
        id: chooseCopyFolder
        objectName: "chooseCopyFolderPanel"
        title: root.view ? root.view.chooseCopyTitle : ""
        acceptLabel: "Copy here"
        onAccepted: root.view.copyChosen([selectedFolder])
        onRejected: root.view.chooseCopyCancelled()
    }
    Connections {
        target: root.view
        function onChooseCopyAsked() { chooseCopy.open() }
        function onChooseCopyFolderAsked() { chooseCopyFolder.open() }
    }

    // The tour over the shell while the view holds one of its cards; it keeps its last card while
    // it fades out. Its first card says how to make a drive appear while none is mounted.
    ShowMeAround {
        id: tour
        objectName: "tour"
        anchors.fill: parent
        readonly property bool up: root.view !== null && !root.view.showsFirstRun && root.view.tour >= 0
        shown: up
        missing: {
            const drives = root.view && root.view.shell ? root.view.shell.drives : []
            for (let i = 0; i < drives.length; ++i) {
                if (drives[i].mounted) return false
            }
            return true
        }
        onNext: root.view.tourNext()
        onBack: root.view.tourBack()
        onSkip: root.view.closeTour()
        Binding on index {
            when: tour.up
            value: root.view ? root.view.tour : 0
            restoreMode: Binding.RestoreNone
        }
    }

    SafeguardCard {
        alerts: root.view ? root.view.alerts || null : null
    }

    FreshSignInHost {
        fresh: root.view ? root.view.freshSignIn || null : null
    }

    Component {
        id: firstRunView
        FirstRunView {
            objectName: "firstRun"
            live: root.view.firstRun || null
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
            panel: Component { PlacePanel { places: root.view.places } }
            overlays: Component { OverlayLayer { shellView: shellItem } }
            updateSheet: root.offer && root.offer.sheet.kind !== undefined ? whatsNew : null
            Component {
                id: whatsNew
                WhatsNewOverlay { offer: root.offer; image: DriveColours.source("pitch") }
            }
            alerts: Component {
                AlertColumn {
                    content: root.view.alerts && root.view.alerts.shown ? alertPanel : null
                }
            }
            Component {
                id: alertPanel
                AlertPanel { alerts: root.view.alerts }
            }
            sheet: root.view.sheets.hasView ? sheetOnScrim : null

            // What the sheet shows, kept while a closed sheet fades out.
            property string sheetCase: ""
            property QtObject sheetVersions: null
            Binding {
                target: shellItem
                property: "sheetCase"
                value: root.view.sheets.sheet
                when: root.view.sheets.hasView
                restoreMode: Binding.RestoreNone
            }
            Binding {
                target: shellItem
                property: "sheetVersions"
                value: root.view.sheets.versions
                when: root.view.sheets.hasView && root.view.sheets.sheet === "versions"
                restoreMode: Binding.RestoreNone
            }

            Component {
                id: sheetOnScrim
                SheetScrim {
                    shellView: shellItem
                    onClose: root.view.sheets.close()
                    content: shellItem.sheetCase === "versions" ? versionsView
                           : shellItem.sheetCase === "share" ? shareView
                           : shellItem.sheetCase === "invite" ? inviteView
                           : shellItem.sheetCase === "transfer" ? transferView : null
                }
            }

            // One view per controller: another file, or a sheet opened again, starts afresh.
            Component {
                id: versionsView
                Item {
                    implicitWidth: versionsSlot.item ? versionsSlot.item.width : 0
                    implicitHeight: versionsSlot.item ? versionsSlot.item.implicitHeight : 0
                    Loader {
                        id: versionsSlot
                        readonly property QtObject controller: shellItem.sheetVersions
                        onControllerChanged: {
                            active = false
                            active = controller !== null
                        }
                        Component.onCompleted: active = controller !== null
                        active: false
                        focus: true
                        sourceComponent: VersionsLive {
                            objectName: "versionsSheet"
                            controller: versionsSlot.controller
                            mounted: root.view.sheets.versionsMounted
                            online: root.view.sheets.versionsOnline
                            confirmHost: shellItem.confirmHost
                            close: () => root.view.sheets.dismiss()
                            mount: () => root.view.sheets.mountVersionsDrive()
                        }
                    }
                }
            }
            Component { id: shareView; NamedSheet { name: "ShareSheet"; view: root.view.sheets.viewNamed(name); fields: root.view.sheets.share; sheets: root.view.sheets } }
            Component { id: inviteView; NamedSheet { name: "InviteSheet"; view: root.view.sheets.viewNamed(name); fields: root.view.sheets.invite; sheets: root.view.sheets } }
            Component { id: transferView; NamedSheet { name: "TransferSheet"; view: root.view.sheets.viewNamed(name); fields: root.view.sheets.transfer; sheets: root.view.sheets } }
        }
    }
}
