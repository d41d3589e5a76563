import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.DeviceSettings

// The General page: what the application does on this device only. Under its header, the
// signed-out notice when nobody is signed in, then the Startup, Notifications, Search, Appearance
// and Files cards and the foot notice, 16 apart. A switch the person moves shows its new value at
// once and goes back, with the answer's sentence as the foot notice, when the service refuses it;
// the appearance is stored and applied to the whole application at once.
SettingsPageScroll {
    id: page
    objectName: "generalSettingsPage"
    property QtObject places: null
    property QtObject live: null
    property Component shortcut: null
    identity: "general"

    readonly property QtObject pages: live ? live.devicePages : null
    readonly property QtObject service: live ? live.service : null
    readonly property var state: pages ? pages.general : ({})
    readonly property bool signedIn: !!pages && pages.context.signedIn === true

    // The page's own values, each winning over the snapshot while set.
    property var login: undefined
    property var categories: undefined
    property var outcome: null
    // The calls still out, kept so that their answers arrive.
    property var calls: []

    readonly property bool heldBySystem: state.login === "offInSystem" || state.login === "needsApproval"
    readonly property bool effectiveLogin: login !== undefined ? login : state.login === "on"
    readonly property var effectiveCategories: categories !== undefined ? categories : (state.categoriesOn || [])
    readonly property var notice: DevicePageRules.lastNotice(outcome, state.saveError === undefined ? null : state.saveError)

    function track(call, answered) {
        calls = calls.concat([call])
        call.finished.connect(function(result) {
            page.calls = page.calls.filter(c => c !== call)
            answered(result)
        })
    }
    function switchLogin(on) {
        if (!service) return
        const before = effectiveLogin
        login = on
        track(service.setOpenAtLogin(on), function(result) {
            if (result.succeeded) return
            page.login = before
            page.outcome = result
        })
    }
    function switchKind(kind, on) {
        if (!service) return
        const before = effectiveCategories.slice()
        categories = on ? before.filter(k => k !== kind).concat([kind]) : before.filter(k => k !== kind)
        track(service.setNotification(kind, on), function(result) {
            if (result.succeeded) return
            page.categories = before
            page.outcome = result
        })
    }
    // Only a desktop with nothing to open the place is told, in the foot notice.
    function openPlace(place) {
        if (!service) return
        track(service.openSystemSettings(place), function(result) {
            if (!result.succeeded) page.outcome = result
        })
    }
    function tryAgain() {
        outcome = null
        if (service) service.refresh()
    }

    ColumnLayout {
        objectName: "generalStack"
        Layout.fillWidth: true
        spacing: 16

        PageHeader {
            objectName: "generalHeader"
            Layout.fillWidth: true
            symbol: "gearshape"
            title: "General"
            line: "These settings apply to this device only. Your team never sees them."
            lineSymbol: "laptopcomputer"
        }
        NoticeLine {
            objectName: "signedOutNotice"
            visible: !!page.pages && !page.signedIn
            Layout.fillWidth: true
            text: "Signed out. Sign in to see your drives."
            tone: "quiet"
            action: "Sign in"
            run: function() { if (page.service) page.service.signIn() }
        }
        SettingsCard {
            objectName: "startupCard"
            Layout.fillWidth: true
            title: "Startup"
            SettingsRow {
                objectName: "loginRow"
                title: "Open PELK DRIVE when I log in"
                caption: page.state.loading ? "" : DevicePageRules.loginCaption(page.state.login || "off", page.effectiveLogin)
                Row {
                    PlaceholderBar {
                        visible: page.state.loading === true
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40
                    }
                }
                Row {
                    visible: page.state.loading !== true
                    spacing: 8
                    KeyButton {
                        objectName: "openLoginItems"
                        visible: page.heldBySystem
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Open Startup Applications"
                        onClicked: page.openPlace("loginItems")
                    }
                    SettingsSwitch {
                        objectName: "loginSwitch"
                        anchors.verticalCenter: parent.verticalCenter
                        label: "Open PELK DRIVE when I log in"
                        enabled: !page.heldBySystem
                        checked: page.effectiveLogin
                        onToggled: {
                            const on = checked
                            checked = Qt.binding(() => page.effectiveLogin)
                            page.switchLogin(on)
                        }
                    }
                }
            }
        }
        SettingsCard {
            objectName: "notificationsCard"
            Layout.fillWidth: true
            title: "Notifications"
            SettingsRow {
                objectName: "notificationsLoading"
                visible: page.state.notificationsAllowed === null || page.state.notificationsAllowed === undefined
                title: "Notifications"
                PlaceholderBar { width: 40 }
            }
            SettingsRow {
                objectName: "notificationsOff"
                visible: page.state.notificationsAllowed === false
                title: "Notifications are off for PELK DRIVE in Settings"
                KeyButton {
                    objectName: "openNotifications"
                    text: "Open Notifications"
                    onClicked: page.openPlace("notifications")
                }
            }
            Repeater {
                model: page.state.notificationsAllowed === true ? (page.state.kinds || []) : []
                SettingsRow {
                    required property var modelData
                    required property int index
                    objectName: "kind:" + modelData.kind
                    title: modelData.title
                    divider: index < page.state.kinds.length - 1
                    SettingsSwitch {
                        objectName: "kindSwitch"
                        label: modelData.title
                        checked: page.effectiveCategories.indexOf(modelData.kind) >= 0
                        onToggled: {
                            const on = checked
                            checked = Qt.binding(() => page.effectiveCategories.indexOf(modelData.kind) >= 0)
                            page.switchKind(modelData.kind, on)
                        }
                    }
                }
            }
        }
        SettingsCard {
            objectName: "searchCard"
            Layout.fillWidth: true
            title: "Search"
            Loader {
                objectName: "shortcutSlot"
                Layout.fillWidth: true
                sourceComponent: page.shortcut
            }
        }
        SettingsCard {
            objectName: "appearanceCard"
            Layout.fillWidth: true
            title: "Appearance"
            SettingsRow {
                objectName: "appearanceRow"
                title: "Look"
                caption: "This device only"
                SegmentWell {
                    objectName: "appearanceWell"
                    label: "Appearance"
                    options: [
                        { value: "system", title: "Match the system" },
                        { value: "light", title: "Light" },
                        { value: "dark", title: "Dark" }
                    ]
                    selection: page.pages ? page.pages.appearance : "system"
                    onSelectionChanged: {
                        if (page.pages && selection !== page.pages.appearance) {
                            page.pages.chooseAppearance(selection)
                            selection = Qt.binding(() => page.pages ? page.pages.appearance : "system")
                        }
                    }
                }
            }
        }
        SettingsCard {
            objectName: "filesCard"
            Layout.fillWidth: true
            title: "Files"
            SettingsRow {
                objectName: "extensionLoading"
                visible: page.state.finderExtensionOn === null || page.state.finderExtensionOn === undefined
                title: "Files extension"
                PlaceholderBar { width: 40 }
            }
            SettingsRow {
                objectName: "extensionOn"
                visible: page.state.finderExtensionOn === true
                title: "Badges and right-click menu are on"
                Symbol {
                    objectName: "extensionOnMark"
                    name: "checkmark.circle"
                    color: page.Environment.palette.signalSuccess
                    font: Tokens.textStyle("title3")
                    width: implicitWidth
                    height: implicitHeight
                    Accessible.ignored: true
                }
            }
            NoticeLine {
                objectName: "extensionOff"
                visible: page.state.finderExtensionOn === false
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                text: "Turn on the Files extension to see badges and use right-click menus"
                tone: "warning"
                action: "Show me how"
                run: function() { page.openPlace("finderExtension") }
            }
        }
        NoticeLine {
            objectName: "generalNotice"
            visible: page.notice !== null
            Layout.fillWidth: true
            text: page.notice === null ? "" : page.notice
            tone: "warning"
            action: "Try again"
            run: function() { page.tryAgain() }
        }
    }
}
