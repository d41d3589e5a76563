import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.Tray
import Pelk.DeviceSettings

// The Account page, for the place that hosts it (it does not scroll itself): who is signed in,
// the account's devices and signing this device out, 24 apart, then the foot notice of the last
// answer (or the devices' left note), quiet whatever it says. Signed out it offers Sign in; when
// reading the account failed, only Try again. A host's `devicesView` stands where the page's own
// device shelf would; the shelf's own questions are asked and change nothing.
//
// Signing out asks first when files are still uploading, and always when the page is opened to
// confirm it (`confirmOpen`); without a confirmation host it then does nothing.
ColumnLayout {
    id: page
    objectName: "accountSettingsPage"
    property QtObject places: null
    property QtObject live: null
    property Component devicesView: null
    property bool confirmOpen: false
    property var deviceConfirm: null
    property QtObject host: ViewEnvironment.confirmHost

    readonly property QtObject pages: live ? live.devicePages : null
    readonly property QtObject service: live ? live.service : null
    readonly property var state: pages ? pages.account : ({ loading: false, devices: [], uploading: 0 })
    readonly property var context: pages ? pages.context : ({ signedIn: false, online: true })
    readonly property string layout: context.signedIn !== true ? "signedOut"
                                     : typeof state.error === "string" ? "error" : "account"
    readonly property string footText: outcome ? outcome.sentence
                                        : typeof state.leftNote === "string" ? state.leftNote : ""

    property var outcome: null
    property var calls: []

    spacing: 24

    function track(call, answered) {
        calls = calls.concat([call])
        call.finished.connect(function(result) {
            page.calls = page.calls.filter(c => c !== call)
            answered(result)
        })
    }
    function signOutNow() {
        if (!service) return
        const asked = host
        if (asked) asked.busy = "Signing out\u2026"
        track(service.signOutThisDevice(), function(result) {
            page.outcome = result
            if (asked) asked.dismiss()
        })
    }
    function askSignOut() {
        if (!host) return
        host.ask(DevicePageRules.signOutThisDeviceQuestion(state.uploading || 0), function(answer) {
            if (answer === "verb") page.signOutNow()
        })
    }
    function signOut() {
        if ((state.uploading || 0) < 1) signOutNow()
        else askSignOut()
    }
    function openWeb() {
        if (!service) return
        track(service.openAccountWeb(), function(result) { page.outcome = result })
    }
    function askOnly(question) {
        if (host) host.ask(question, function() {})
    }

    Component.onCompleted: {
        // Opened to confirm a sign-out: the question is always put, never answered for the person.
        if (confirmOpen) askSignOut()
        if (deviceConfirm && host) askOnly(deviceConfirm)
    }

    PageHeader {
        objectName: "accountHeader"
        visible: page.layout !== "account"
        Layout.fillWidth: true
        symbol: "person.crop.circle"
        title: "Account"
        line: "Applies to you, in every organization."
        lineSymbol: "person.crop.circle"
    }
    SettingsCard {
        objectName: "signedOutCard"
        visible: page.layout === "signedOut"
        Layout.fillWidth: true
        SettingsRow {
            title: "Signed out"
            caption: "Sign in to see your drives and your devices."
            KeyButton {
                objectName: "signIn"
                text: "Sign in"
                prominent: true
                onClicked: if (page.service) page.service.signIn()
            }
        }
    }
    NoticeLine {
        objectName: "accountError"
        visible: page.layout === "error"
        Layout.fillWidth: true
        text: typeof page.state.error === "string" ? page.state.error : ""
        tone: "warning"
        action: "Try again"
        run: function() { if (page.service) page.service.refresh() }
    }

    RowLayout {
        objectName: "headRow"
        visible: page.layout === "account"
        Layout.fillWidth: true
        spacing: 16
        Rectangle {
            objectName: "avatarPlaceholder"
            visible: page.state.loading === true
            implicitWidth: 64
            implicitHeight: 64
            radius: 32
            color: page.Environment.palette.quietFillStrong
        }
        ColumnLayout {
            visible: page.state.loading === true
            spacing: 8
            PlaceholderBar { width: 96 }
            PlaceholderBar { width: 144 }
        }
        Avatar {
            objectName: "accountAvatar"
            visible: page.state.loading !== true
            name: page.state.name || ""
            size: 64
        }
        ColumnLayout {
            visible: page.state.loading !== true
            Layout.fillWidth: true
            spacing: 4
            CutName {
                objectName: "accountName"
                Layout.fillWidth: true
                text: page.state.name || ""
                font.family: Tokens.font("title").family
                font.pixelSize: Tokens.font("title").pixelSize
                font.weight: Font.DemiBold
                color: page.Environment.palette.ink
            }
            CutName {
                objectName: "accountEmail"
                Layout.fillWidth: true
                text: page.state.email || ""
                font: Tokens.textStyle("callout")
                color: page.Environment.palette.ink2
            }
            SymbolLabel {
                objectName: "everyOrganization"
                text: "Applies to you, in every organization."
                symbol: "person.crop.circle"
                font: Tokens.textStyle("callout")
                color: page.Environment.palette.ink3
            }
        }
        Item { visible: page.state.loading === true; Layout.fillWidth: true }
        Item { Layout.minimumWidth: 12; Layout.preferredWidth: 12 }
        ColumnLayout {
            visible: page.state.loading !== true
            spacing: 4
            RoleMark {
                objectName: "accountRole"
                Layout.alignment: Qt.AlignRight
                role: page.context.role || "member"
            }
            Text {
                objectName: "accountOrg"
                Layout.alignment: Qt.AlignRight
                text: page.context.orgName || ""
                textFormat: Text.PlainText
                font: Tokens.textStyle("callout")
                color: page.Environment.palette.ink3
            }
        }
    }

    Loader {
        objectName: "hostDevices"
        active: page.layout === "account" && page.devicesView !== null
        visible: active
        Layout.fillWidth: true
        sourceComponent: page.devicesView
    }
    DeviceShelf {
        id: shelf
        objectName: "ownShelf"
        visible: page.layout === "account" && page.devicesView === null
        Layout.fillWidth: true
        title: "Your devices"
        count: page.state.loading ? -1 : (page.state.devices || []).length

        Repeater {
            model: page.state.loading === true ? 2 : 0
            Rectangle {
                required property int index
                objectName: "placeholderTile:" + index
                width: shelf.tileWidth
                implicitHeight: placeholderColumn.implicitHeight + 32
                radius: 12
                color: page.Environment.palette.quietFill
                ColumnLayout {
                    id: placeholderColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 16
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 192
                        radius: 10
                        color: page.Environment.palette.quietFill
                    }
                    PlaceholderBar { Layout.alignment: Qt.AlignHCenter; width: 96 }
                    PlaceholderBar { Layout.alignment: Qt.AlignHCenter; width: 144 }
                }
            }
        }
        Text {
            objectName: "noDevices"
            visible: page.state.loading !== true && (page.state.devices || []).length === 0
            text: "Your devices aren\u2019t listed yet."
            textFormat: Text.PlainText
            font: Tokens.textStyle("callout")
            color: page.Environment.palette.ink3
        }
        Repeater {
            model: page.state.loading === true ? [] : (page.state.devices || [])
            DeviceTile {
                required property var modelData
                objectName: "deviceTile:" + modelData.id
                width: shelf.tileWidth
                name: modelData.name
                symbol: modelData.symbol
                thisDevice: modelData.thisDevice
                lineText: modelData.lineText
                accessibleName: modelData.accessibleName
                hasRename: modelData.thisDevice
                hasSignOut: !modelData.thisDevice && modelData.signedIn
                hasRemove: true
                removeTitle: modelData.thisDevice ? "Remove this device" : "Remove"
                menuEntries: {
                    const entries = []
                    if (hasRename) entries.push({ id: "rename", title: "Rename", symbol: "pencil", shortcut: "",
                                                   destructive: false, isDivider: false, enabled: true, run: function() {} })
                    if (hasSignOut) entries.push({ id: "signOut", title: "Sign out\u2026", shortcut: "", destructive: false,
                                                   isDivider: false, enabled: true, symbol: "rectangle.portrait.and.arrow.right",
                                                   run: signOut })
                    entries.push({ id: "divider", isDivider: true, enabled: true, title: "", symbol: "", shortcut: "", destructive: false,
                                   run: function() {} })
                    entries.push({ id: "remove", title: removeTitle + "\u2026", symbol: "minus.circle", shortcut: "",
                                   destructive: true, isDivider: false, enabled: true, run: remove })
                    return entries
                }
                onSignOut: page.askOnly(DevicePageRules.signOutOtherDeviceQuestion(modelData.name))
                onRemove: page.askOnly(DevicePageRules.removeDeviceQuestion(modelData.name, modelData.thisDevice))
            }
        }
    }

    SettingsCard {
        objectName: "accountActions"
        visible: page.layout === "account"
        Layout.fillWidth: true
        SettingsRow {
            objectName: "webRow"
            title: "Sign-in methods and Recovery Kit"
            caption: "These are on the web."
            divider: true
            Row {
                spacing: 8
                Tag {
                    objectName: "webSoonTag"
                    visible: webHover.soon
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Coming soon"
                }
                KeyButton {
                    objectName: "openWeb"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Open on the web"
                    enabled: !webHover.soon
                    onClicked: page.openWeb()
                }
                HoverHandler { id: webHover; readonly property bool soon: !!page.service && page.service.soon.indexOf("accountWeb") >= 0 }
                HelpTip {
                    text: "Sign-in methods and the Recovery Kit arrive on the web in a later version."
                    shown: webHover.soon && webHover.hovered
                }
            }
        }
        SettingsRow {
            objectName: "signOutRow"
            title: "Sign out of this device"
            caption: "Files already on this device stay."
            KeyButton {
                objectName: "signOut"
                text: "Sign out"
                onClicked: page.signOut()
            }
        }
    }
    NoticeLine {
        objectName: "offlineNotice"
        visible: page.layout === "account" && page.context.online === false
        Layout.fillWidth: true
        text: "You\u2019re offline. Sign out still works on this device; the web may list it until you reconnect."
        tone: "quiet"
    }
    NoticeLine {
        objectName: "accountFoot"
        visible: page.footText.length > 0
        Layout.fillWidth: true
        text: page.footText
        tone: "quiet"
    }
}
