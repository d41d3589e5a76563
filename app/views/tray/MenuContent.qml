import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Account
import Pelk.Models
import Pelk.Tray
import Pelk.Mounting
import Pelk.Updates

// The tray window: one TrayFrame over the application's models, as `content` (a TrayContent, or
// anything with the same properties and functions) gives them. The header shows the account line
// and wires search, account, settings, sign-out and quit; above the tabs stand the alerts, top to
// bottom, each taking no room while it has nothing to say: the update banner, the ended sign-in,
// the first unreachable drive's line under a cloud, the disk-room banner, the Recovery Kit's key
// entry or its callout, the safeguard gate, and the sign-in panel while signed out. The tabs:
// Activity, Drives (the extension notice, the drive rows or "No drives yet", then the recent
// folders), Share and Trash, only Trash with a count. Escape raises `dismiss` for the host, once
// the account menu (which takes Escape first) is closed; the footer raises `openWindow`.
FocusScope {
    id: window
    required property QtObject content
    signal dismiss()
    signal openWindow()
    readonly property alias frame: frame

    width: frame.width
    height: frame.implicitHeight
    focus: true
    Keys.onEscapePressed: (event) => { window.dismiss(); event.accepted = true }

    Rectangle {
        anchors.fill: parent
        color: window.Environment.palette.bg
    }
    TrayFrame {
        id: frame
        header: TrayHeader {
            account: window.content.account
            canSignOut: window.content.canSignOut
            searchHelp: window.content.searchHelp
            onSearch: window.content.search()
            onAccountSettings: window.content.accountSettings()
            onSettings: window.content.settings()
            onSignOut: window.content.signOut()
            onQuit: window.content.quit()
        }
        counts: window.content.counts
        onOpenWindow: window.openWindow()
        onTabChanged: if (window.content.tab !== tab) window.content.tab = tab

        Column {
            id: alerts
            objectName: "alertStack"
            spacing: 12

            // The update on offer, as the offer model's visible surface says; nothing while none.
            UpdateBannerRow {
                objectName: "updateBanner"
                visible: window.content.updateOffered
                width: alerts.width
                height: visible ? implicitHeight : 0
                surface: window.content.update
                image: DriveColours.source("pitch")
                onShowWhatsNew: window.content.showWhatsNew()
            }
            SessionEndedLine {
                objectName: "sessionEnded"
                visible: window.content.sessionEnded
                width: alerts.width
                onSignIn: window.content.signIn()
            }
            RowLayout {
                objectName: "reachAlert"
                visible: window.content.reachAlert !== ""
                width: alerts.width
                spacing: 6
                Symbol {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 1
                    Layout.preferredWidth: 14
                    Layout.preferredHeight: 14
                    name: "cloud"
                    color: window.Environment.palette.ink2
                }
                Text {
                    objectName: "reachAlertText"
                    Layout.fillWidth: true
                    text: window.content.reachAlert
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Tokens.textStyle("callout")
                    color: window.Environment.palette.ink2
                }
            }
            DiskRoomBanner {
                objectName: "diskRoom"
                cache: window.content.cache
                width: alerts.width
                onFreeUpSpace: window.content.freeUpSpace()
            }
            RecoveryKeyEntry {
                objectName: "recoveryEntry"
                visible: window.content.recovery === "entry"
                model: window.content.recover
                width: alerts.width
                onClose: window.content.closeRecovery()
            }
            RecoverCallout {
                objectName: "recoveryCallout"
                visible: window.content.recovery === "callout"
                closed: window.content.closedDrives
                width: alerts.width
                onOpen: window.content.openRecovery()
            }
            GatePanel {
                objectName: "gate"
                safeguards: window.content.safeguards
                width: alerts.width
            }
            Loader {
                objectName: "accountPanel"
                active: window.content.signedOut
                visible: active
                width: alerts.width
                sourceComponent: AccountPanel {
                    width: alerts.width
                    account: window.content.accountModel
                }
            }
        }

        content: Component {
            Loader {
                objectName: "tabBody"
                sourceComponent: frame.tab === "activity" ? activityTab
                               : frame.tab === "drives" ? drivesTab
                               : frame.tab === "share" ? shareTab
                               : trashTab
            }
        }
    }
    // The tab follows the content's view state, which keeps the choice while the content lives.
    Binding { target: frame; property: "tab"; value: window.content.tab }

    Component {
        id: activityTab
        TrayActivity {
            width: 424
            rows: window.content.activity ? window.content.activity.rows : []
            elsewhere: window.content.activity ? window.content.activity.elsewhere : []
            // Who has files open is asked of the team's service for a signed-in device (one with a
            // session, the same that can sign out): before that there is nothing to check, so no
            // notice says it can't be checked.
            openElsewhere: window.content.activity && window.content.canSignOut ? window.content.activity.openElsewhere
                                                                                : TrayValues.presence({})
            note: window.content.activity ? window.content.activity.note : ""
            waiting: window.content.activity ? window.content.activity.waitingLine : ""
            outage: window.content.activity ? window.content.activity.waitingOutage : false
            onAct: (row, action) => window.content.activity.act(row, action)
        }
    }

    Component {
        id: drivesTab
        Column {
            objectName: "drivesTab"
            width: 424
            spacing: 0
            readonly property var rows: window.content.driveRows

            Item {
                objectName: "finderNotice"
                width: parent.width
                visible: notice.visible
                height: notice.implicitHeight + 16
                FinderExtensionNotice {
                    id: notice
                    x: 8
                    y: 8
                    width: parent.width - 16
                    finder: window.content.finder
                }
            }
            TrayEmpty {
                objectName: "noDrives"
                visible: parent.rows.length === 0
                width: parent.width
                symbol: "externaldrive"
                title: "No drives yet"
                message: window.content.drivesNote
            }
            Item {
                objectName: "drivesLabel"
                visible: parent.rows.length > 0
                width: parent.width
                height: drivesLabel.implicitHeight + 16
                SectionLabel { id: drivesLabel; x: 8; y: 8; text: "Drives" }
            }
            Repeater {
                model: parent.rows
                SettleIn {
                    id: settled
                    required property var modelData
                    required index
                    objectName: "driveRow"
                    perRow: false
                    lead: 0
                    width: 424
                    TrayDriveRow {
                        width: 424
                        drive: settled.modelData.drive
                        onOpen: settled.modelData.open()
                        onOpenInFinder: settled.modelData.openInFinder()
                        onSettings: settled.modelData.settings()
                        onMount: settled.modelData.mount()
                        onEject: settled.modelData.eject()
                    }
                }
            }
            Item {
                objectName: "recentLabel"
                visible: window.content.recentSection
                width: parent.width
                height: recentLabel.implicitHeight + 20
                SectionLabel { id: recentLabel; x: 8; y: 16; text: "Recent folders" }
            }
            Repeater {
                model: window.content.recentRows
                SettleIn {
                    id: recent
                    required property var modelData
                    objectName: "recentRow"
                    index: modelData.index
                    perRow: false
                    lead: 0
                    width: 424
                    TrayRecentRow {
                        width: 424
                        place: recent.modelData
                        onOpen: window.content.openRecent(recent.modelData.path)
                    }
                }
            }
        }
    }

    // The share tab: links are not offered yet, so it always says so; a link would be drawn by
    // its row.
    Component {
        id: shareTab
        TrayShare {
            objectName: "shareTab"
            width: 424
            phase: "unavailable"
            links: []
            row: Component { TrayShareRow {} }
        }
    }

    Component {
        id: trashTab
        Column {
            objectName: "trashTab"
            width: 424
            spacing: 0
            readonly property var rows: window.content.trashRows

            TrayEmpty {
                objectName: "trashEmpty"
                visible: parent.rows.length === 0
                width: parent.width
                symbol: "trash"
                title: "Trash is empty"
                message: window.content.trashNote
            }
            Item {
                objectName: "trashLabel"
                visible: parent.rows.length > 0
                width: parent.width
                height: keptLabel.implicitHeight + 16
                SectionLabel { id: keptLabel; x: 8; y: 8; text: window.content.trashKept }
            }
            Repeater {
                model: parent.rows
                SettleIn {
                    id: trashed
                    required property var modelData
                    required index
                    objectName: "trashRow"
                    perRow: false
                    lead: 0
                    width: 424
                    TrayTrashRow {
                        width: 424
                        row: trashed.modelData.row
                        busy: trashed.modelData.busy
                        onRestore: window.content.restore(trashed.modelData.row.fileID)
                    }
                }
            }
            Text {
                objectName: "trashFooter"
                visible: parent.rows.length > 0 && text !== ""
                width: parent.width
                padding: 8
                text: window.content.trashFooter
                textFormat: Text.PlainText
                font: Tokens.textStyle("callout")
                color: window.Environment.palette.ink3
            }
            Settle {
                objectName: "trashLanded"
                visible: window.content.trashLanded !== ""
                value: window.content.trashLanded
                width: parent.width
                SymbolLabel {
                    x: 8
                    y: 8
                    width: 424 - 16
                    height: implicitHeight + 8
                    symbol: "checkmark.circle"
                    text: window.content.trashLanded
                    font: Tokens.textStyle("callout")
                    color: window.Environment.palette.ink2
                }
            }
            Repeater {
                model: window.content.trashRefused
                Text {
                    required property string modelData
                    objectName: "trashRefused"
                    width: 424
                    padding: 8
                    text: modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Tokens.textStyle("callout")
                    color: window.Environment.palette.ink2
                }
            }
        }
    }
}
