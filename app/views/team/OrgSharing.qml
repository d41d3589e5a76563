import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings
import Pelk.Team

// The Sharing tab once the organization has loaded, 24 between its parts: the share-link rules
// (links outside the team, whom new links reach, their longest life, a password, downloads), their
// summary, Cancel and Save while the rules are edited, and the last save's outcome. While the
// rules are still to come every control is disabled with the sentence that says so as its tooltip,
// and "Coming soon" stands before the first. Everything is the controller's (`controller.view`).
ColumnLayout {
    id: sharing
    objectName: "orgSharing"
    property QtObject controller: null
    readonly property var whole: controller ? controller.view : ({})
    readonly property var s: whole.sharing || ({})
    readonly property bool soon: !!s.soon
    readonly property bool external: !!s.external

    spacing: 24

    // A trailing control with the tab's coming-soon tooltip, the tag before the first one.
    component Soon: Row {
        id: soonRow
        property bool first: false
        default property alias control: slot.data
        spacing: 8
        Tag {
            objectName: "soonTag"
            visible: soonRow.first && sharing.soon
            text: "Coming soon"
            anchors.verticalCenter: parent.verticalCenter
        }
        Item {
            id: slot
            enabled: !sharing.soon
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            width: implicitWidth
            height: implicitHeight
            anchors.verticalCenter: parent.verticalCenter
        }
        HoverHandler { id: soonHover }
        HelpTip { text: sharing.s.help || ""; shown: soonHover.hovered && text !== "" }
    }

    SettingsCard {
        objectName: "linksCard"
        Layout.fillWidth: true
        title: "Share links"

        SettingsRow {
            title: "Allow links outside the team"
            caption: "When off, a link opens only for people on the team"
            divider: true
            Soon {
                first: true
                SettingsSwitch {
                    objectName: "externalSwitch"
                    label: "Allow links outside the team"
                    checked: sharing.external
                    onToggled: sharing.controller.setExternal(checked)
                }
            }
        }
        SettingsRow {
            title: "New links reach"
            caption: "The person making a link can still choose"
            divider: true
            Soon {
                OrgMenu {
                    objectName: "audienceMenu"
                    name: "New links reach"
                    label: sharing.s.audienceLabel || ""
                    items: sharing.s.audienceItems || []
                    onPicked: value => sharing.controller.setAudience(value)
                }
            }
        }
        SettingsRow {
            title: "Longest a link outside the team may last"
            divider: true
            Soon {
                OrgMenu {
                    objectName: "maxDaysMenu"
                    name: "Longest a link outside the team may last"
                    enabled: sharing.external
                    label: sharing.s.maxDaysLabel || ""
                    items: sharing.s.maxDaysItems || []
                    onPicked: value => sharing.controller.setMaxDays(value)
                }
            }
        }
        SettingsRow {
            title: "Require a password"
            caption: "On every link outside the team"
            divider: true
            Soon {
                SettingsSwitch {
                    objectName: "passwordSwitch"
                    label: "Require a password"
                    enabled: sharing.external
                    checked: !!sharing.s.requirePassword
                    onToggled: sharing.controller.setRequirePassword(checked)
                }
            }
        }
        SettingsRow {
            title: "Allow download"
            caption: "Off: people can watch and comment, never download"
            Soon {
                SettingsSwitch {
                    objectName: "downloadsSwitch"
                    label: "Allow download"
                    enabled: sharing.external
                    checked: !!sharing.s.downloads
                    onToggled: sharing.controller.setDownloads(checked)
                }
            }
        }
    }

    Text {
        objectName: "summary"
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: sharing.s.summary || ""
        wrapMode: Text.Wrap
        font: Tokens.textStyle("callout")
        color: Environment.palette.ink2
    }

    RowLayout {
        objectName: "saveBar"
        visible: !!sharing.s.editing
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        KeyButton {
            objectName: "cancelPolicy"
            text: "Cancel"
            onClicked: sharing.controller.cancelPolicy()
        }
        KeyButton {
            objectName: "savePolicy"
            prominent: true
            text: sharing.s.saveTitle || "Save"
            enabled: !!sharing.s.saveEnabled
            onClicked: sharing.controller.savePolicy()
        }
    }

    NoticeLine {
        objectName: "outcomeLine"
        visible: !!sharing.whole.outcome
        Layout.fillWidth: true
        text: sharing.whole.outcome ? sharing.whole.outcome.text : ""
        tone: sharing.whole.outcome ? sharing.whole.outcome.tone : "quiet"
    }
}
