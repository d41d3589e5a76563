import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.DriveSettings

// A drive's On this device tab: whether files not yet here can download (signed out, offline);
// the drive's storage card; a move of its files while the snapshot carries one; where it keeps its
// files, with the disks to choose from; whether it mounts by itself; what is kept offline and
// cached, side by side, with clearing the cache; the kept-offline list when shown; and the last
// answer. What the person sets on the tab lasts while the tab is shown. Everything it draws and
// does below the storage card is its DeviceTabModel's; it lays out and binds.
ColumnLayout {
    id: tab
    objectName: "driveDeviceTab"
    property var drive: null
    property var context: null
    property QtObject service: null
    // The window was opened to choose a disk, or to show the kept folders.
    property bool choosing: false
    property bool showKept: false
    property QtObject host: ViewEnvironment.confirmHost
    readonly property alias model: tabModel
    // The clear button's help tag (a popup, outside the item tree).
    readonly property alias clearHelp: clearTip
    readonly property var palette_: Environment.palette

    readonly property string reachLine: !context ? ""
        : !context.signedIn ? "Signed out. Files not already here can\u2019t download until you sign in."
        : !context.online ? "You\u2019re offline. Files already on this device still open. Nothing new downloads until you\u2019re back."
        : ""

    spacing: 16

    DeviceTabModel {
        id: tabModel
        drive: tab.drive
        service: tab.service
        host: tab.host
        choosing: tab.choosing
        showKept: tab.showKept
        online: !tab.context || tab.context.online
    }

    // 1. Reach.
    NoticeLine {
        objectName: "reachLine"
        Layout.fillWidth: true
        visible: tab.reachLine !== ""
        text: tab.reachLine
        tone: "quiet"
        action: tab.context && !tab.context.signedIn ? "Sign in" : ""
        run: function() { if (tab.service) tab.service.signIn() }
    }

    // 2. Storage.
    DriveStorageCard {
        Layout.fillWidth: true
        drive: tab.drive
        service: tab.service
    }

    // 3. A move under way.
    Loader {
        objectName: "movePart"
        Layout.fillWidth: true
        active: !!tab.drive && !!tab.drive.move
        visible: active
        sourceComponent: StorageLocationMove {
            state: tab.drive.move
            drive: tab.drive.name
            from: tabModel.currentDisk
            service: tab.service
            driveID: tab.drive.id
        }
    }

    // 4. Where it's kept.
    SettingsCard {
        objectName: "placementCard"
        Layout.fillWidth: true
        title: "Where it\u2019s kept"

        SettingsRow {
            objectName: "comingSoonRow"
            visible: tabModel.comingSoon
            title: "Use a custom location"
            caption: tabModel.comingSoonCaption
            Tag { objectName: "moveSoon"; text: "Coming soon" }
        }
        SettingsRow {
            objectName: "customRow"
            visible: !tabModel.comingSoon
            title: "Use a custom location"
            caption: tabModel.customCaption
            divider: tabModel.customOn
            SettingsSwitch {
                objectName: "customSwitch"
                label: "Use a custom location"
                enabled: tabModel.diskControlsEnabled
                checked: tabModel.customOn
                onToggled: {
                    const on = checked
                    checked = Qt.binding(() => tabModel.customOn)
                    tabModel.setCustom(on)
                }
            }
        }
        ColumnLayout {
            objectName: "diskChoice"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            visible: !tabModel.comingSoon && tabModel.customOn
            spacing: 8
            Grid {
                id: diskGrid
                objectName: "diskGrid"
                Layout.fillWidth: true
                // As many columns of at least 288 as the width holds, sharing it evenly.
                readonly property int across: Math.max(1, Math.floor((width + spacing) / (288 + spacing)))
                readonly property real columnWidth: (width - spacing * (across - 1)) / across
                columns: across
                spacing: 8
                Repeater {
                    model: tabModel.disks
                    delegate: DiskTile {
                        required property var modelData
                        required property int index
                        objectName: "diskTile-" + modelData.disk.name
                        width: diskGrid.columnWidth
                        disk: modelData.disk
                        selected: modelData.selected
                        missing: modelData.missing
                        enabled: tabModel.diskControlsEnabled
                        pick: function() { tabModel.pick(index) }
                    }
                }
            }
            KeyButton {
                objectName: "lookForDisks"
                text: "Look for disks again"
                enabled: tabModel.lookForDisksEnabled
                onClicked: tabModel.lookForDisks()
            }
        }
    }

    // 5. Mounting.
    SettingsCard {
        objectName: "mountingCard"
        Layout.fillWidth: true
        title: "Mounting"

        SettingsRow {
            objectName: "mountSignInRow"
            title: "Mount when I sign in"
            caption: tabModel.mountSignInCaption
            divider: true
            SettingsSwitch {
                objectName: "mountSignIn"
                label: "Mount when I sign in"
                checked: tabModel.mountSignIn
                onToggled: {
                    const on = checked
                    checked = Qt.binding(() => tabModel.mountSignIn)
                    tabModel.setMount(false, on)
                }
            }
        }
        SettingsRow {
            objectName: "mountStartUpRow"
            title: "Mount when this computer starts"
            caption: tabModel.mountStartUpCaption
            SettingsSwitch {
                objectName: "mountStartUp"
                label: "Mount when this computer starts"
                checked: tabModel.mountStartUp
                onToggled: {
                    const on = checked
                    checked = Qt.binding(() => tabModel.mountStartUp)
                    tabModel.setMount(true, on)
                }
            }
        }
    }

    // 6. Kept offline and cache.
    RowLayout {
        objectName: "figureCards"
        Layout.fillWidth: true
        spacing: 16

        SettingsCard {
            objectName: "keptCard"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            title: "Kept offline"
            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                spacing: 8
                StatFigure {
                    objectName: "keptFigure"
                    Layout.fillWidth: true
                    value: tabModel.keptFigure
                    tint: tab.palette_.residencyKeptOffline
                    line: tabModel.keptLine
                }
                Text {
                    Layout.fillWidth: true
                    text: "Always here, even without Wi-Fi. Never cleared to make room."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Tokens.textStyle("callout")
                    color: tab.palette_.ink3
                }
                RowLayout {
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true; implicitHeight: 1 }
                    KeyButton {
                        objectName: "keptButton"
                        text: tabModel.keptShown ? "Hide folders" : "Show folders"
                        onClicked: tabModel.toggleKept()
                    }
                }
            }
        }
        SettingsCard {
            objectName: "cacheCard"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            title: "Cache"
            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                spacing: 8
                StatFigure {
                    objectName: "cacheFigure"
                    Layout.fillWidth: true
                    value: tabModel.cacheFigure
                    tint: tab.palette_.residencyOnThisMac
                    line: "of files you opened"
                }
                Text {
                    Layout.fillWidth: true
                    text: "Clearing it frees room. Kept offline files and files waiting to upload stay exactly as they are."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Tokens.textStyle("callout")
                    color: tab.palette_.ink3
                }
                RowLayout {
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true; implicitHeight: 1 }
                    // The tag shows also while the button is disabled, to say why.
                    Item {
                        implicitWidth: clearKey.implicitWidth
                        implicitHeight: clearKey.implicitHeight
                        DangerKeyButton {
                            id: clearKey
                            objectName: "clearCache"
                            anchors.fill: parent
                            text: tabModel.clearing ? "Clearing\u2026" : "Clear cache"
                            enabled: tabModel.clearEnabled
                            onClicked: tabModel.clearCache()
                        }
                        HoverHandler { id: clearHover }
                        HelpTip {
                            id: clearTip
                            text: tabModel.clearHelp
                            shown: clearHover.hovered
                        }
                    }
                }
            }
        }
    }

    // 7. The folders kept offline.
    SettingsCard {
        objectName: "keptListCard"
        Layout.fillWidth: true
        visible: tabModel.keptShown
        title: "Kept offline on this device"
        Loader {
            objectName: "keptListLoader"
            Layout.fillWidth: true
            active: tabModel.keptShown
            sourceComponent: KeptOfflineList {
                state: tab.drive ? tab.drive.kept : undefined
                drive: tab.drive ? tab.drive.id : ""
                service: tab.service
            }
        }
    }

    // 8. The last answer.
    NoticeLine {
        objectName: "tabOutcome"
        Layout.fillWidth: true
        // An answer without words draws no line: its icon alone would say nothing.
        visible: tabModel.outcome !== undefined && tabModel.outcome !== null && tabModel.outcome.sentence !== ""
        text: visible ? tabModel.outcome.sentence : ""
        tone: tabModel.outcomeTone
    }
}
