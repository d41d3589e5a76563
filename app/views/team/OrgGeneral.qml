import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.Team

// The General tab once the organization has loaded, 24 between its parts: the name-and-mark card
// (the mark, 40 square of radius 6 in cobalt with the name's first letter in chalk; the name field
// and its Save for the Owner, the name with "Only the Owner renames the team" for anyone else; a
// hairline; "Change mark"), the defaults card (who new drives open to, new devices' storage limit,
// how long a Guest's access lasts, and how many devices a Guest may use, with the Owner's stepper
// and Save), the defaults bar while the defaults are edited, and the last save's outcome.
// Features still to come stand disabled behind "Coming soon" on their first control, with the
// sentence that says so as their tooltip. Everything is the controller's (`controller.view`).
ColumnLayout {
    id: general
    objectName: "orgGeneral"
    property QtObject controller: null
    readonly property var whole: controller ? controller.view : ({})
    readonly property var g: whole.general || ({})
    readonly property var palette_: Environment.palette

    spacing: 24

    SettingsCard {
        objectName: "nameCard"
        Layout.fillWidth: true
        title: "Name and mark"

        RowLayout {
            objectName: "nameRow"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            spacing: 12

            Rectangle {
                objectName: "orgMark"
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: 40
                implicitHeight: 40
                radius: 6
                color: general.palette_.driveCobalt
                Accessible.role: Accessible.Graphic
                Accessible.name: "Organization mark"
                Text {
                    objectName: "markLetter"
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: general.g.mark || ""
                    font.family: Tokens.textStyle("title3").family
                    font.pixelSize: Tokens.textStyle("title3").pixelSize
                    font.weight: Font.DemiBold
                    color: general.palette_.driveChalk
                    Accessible.ignored: true
                }
            }

            // The Owner's name field and Save.
            Item {
                objectName: "nameField"
                visible: !!general.g.owner
                Layout.fillWidth: true
                implicitHeight: Math.max(32, nameInput.implicitHeight + 12)
                enabled: !general.g.renameSoon
                opacity: enabled ? 1 : 0.55
                Well { anchors.fill: parent; radius: 8 }
                TextInput {
                    id: nameInput
                    objectName: "nameInput"
                    x: 12
                    width: parent.width - 24
                    anchors.verticalCenter: parent.verticalCenter
                    clip: true
                    text: general.g.name || ""
                    onTextEdited: general.controller.typeName(text)
                    font: Tokens.textStyle("body")
                    color: general.palette_.ink
                    selectByMouse: true
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Organization name"
                }
                HoverHandler { id: nameHover }
                HelpTip { text: general.g.renameHelp || ""; shown: nameHover.hovered && text !== "" }
            }
            ComingSoonLabel {
                objectName: "nameSave"
                visible: !!general.g.owner
                Layout.alignment: Qt.AlignVCenter
                spacing: 8
                soon: !!general.g.renameSoon
                KeyButton {
                    objectName: "saveNameKey"
                    prominent: true
                    text: general.g.saveNameTitle || "Save"
                    enabled: !!general.g.saveNameEnabled
                    onClicked: general.controller.saveName()
                }
                HoverHandler { id: saveNameHover }
                HelpTip { text: general.g.renameHelp || ""; shown: saveNameHover.hovered && text !== "" }
            }

            // Anyone else reads the name.
            CutName {
                objectName: "nameText"
                visible: !general.g.owner
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: general.g.savedName || ""
            }
            Text {
                objectName: "ownerRenames"
                textFormat: Text.PlainText
                visible: !general.g.owner
                Layout.alignment: Qt.AlignVCenter
                text: "Only the Owner renames the team"
                font: Tokens.textStyle("callout")
                color: general.palette_.ink3
            }
        }
        Rectangle {
            objectName: "nameRule"
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: general.palette_.edge
        }
        SettingsRow {
            objectName: "markRow"
            title: "Mark"
            caption: "Shown beside the team\u2019s name in every app"
            ComingSoonLabel {
                spacing: 8
                soon: !!general.g.markSoon
                KeyButton {
                    objectName: "changeMarkKey"
                    text: "Change mark"
                    enabled: !!general.g.changeMarkEnabled
                    Accessible.description: general.g.markHelp || ""
                    onClicked: general.controller.chooseMark()
                }
                HoverHandler { id: markHover }
                HelpTip { text: general.g.markHelp || ""; shown: markHover.hovered }
            }
        }
    }

    SettingsCard {
        objectName: "defaultsCard"
        Layout.fillWidth: true
        title: "Defaults for new drives and devices"

        component SoonMenu: Row {
            id: soonMenu
            property bool first: false
            property alias menu: menu
            property alias label: menu.label
            property alias name: menu.name
            property alias items: menu.items
            signal picked(var value)
            spacing: 8
            Tag {
                objectName: "soonTag"
                visible: soonMenu.first && !!general.g.defaultsSoon
                text: "Coming soon"
                anchors.verticalCenter: parent.verticalCenter
            }
            OrgMenu {
                id: menu
                enabled: !general.g.defaultsSoon
                onPicked: value => soonMenu.picked(value)
            }
            HoverHandler { id: soonHover }
            HelpTip { text: general.g.defaultsHelp || ""; shown: soonHover.hovered && text !== "" }
        }

        SettingsRow {
            objectName: "newDrivesRow"
            title: "New drives start as"
            caption: general.g.newDrivesCaption || ""
            divider: true
            SoonMenu {
                objectName: "newDrivesMenu"
                first: true
                name: "New drives start as"
                label: general.g.newDrivesLabel || ""
                items: general.g.newDrivesItems || []
                onPicked: value => general.controller.pickNewDrives(value)
            }
        }
        SettingsRow {
            objectName: "storageRow"
            title: "Storage limit for new devices"
            caption: "A starting point only. Each device can change its own in Settings, Storage."
            divider: true
            SoonMenu {
                objectName: "storageMenu"
                name: "Storage limit for new devices"
                label: general.g.storageLabel || ""
                items: general.g.storageItems || []
                onPicked: value => general.controller.pickStorage(value)
            }
        }
        SettingsRow {
            objectName: "guestDaysRow"
            title: "A Guest\u2019s access ends after"
            caption: "Unless the person who adds them picks another date"
            divider: true
            SoonMenu {
                objectName: "guestDaysMenu"
                name: "A Guest\u2019s access ends after"
                label: general.g.guestDaysLabel || ""
                items: general.g.guestDaysItems || []
                onPicked: value => general.controller.pickGuestDays(value)
            }
        }
        SettingsRow {
            objectName: "guestDevicesRow"
            title: "Devices a Guest may use"
            caption: general.g.guestCaption || ""
            Row {
                spacing: 8
                Text {
                    objectName: "guestCount"
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: String(general.g.guestCount !== undefined ? general.g.guestCount : "")
                    font: Tokens.monospacedDigits(Tokens.textStyle("body"))
                    color: general.palette_.ink
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                // A stepper of its two keys alone: the count beside it says the number.
                Basic.SpinBox {
                    id: stepper
                    objectName: "guestStepper"
                    visible: !!general.g.owner
                    anchors.verticalCenter: parent.verticalCenter
                    from: 1
                    to: 50
                    stepSize: 1
                    value: general.g.guestCount !== undefined ? general.g.guestCount : 1
                    editable: false
                    implicitWidth: 52
                    implicitHeight: 24
                    padding: 0
                    Accessible.name: "Devices a Guest may use"
                    contentItem: Item { implicitWidth: 0 }
                    // Any step (a click, a key, a screen reader's Increase) is the person's edit; the
                    // count shown follows the tab again whenever it changes.
                    readonly property int shownCount: general.g.guestCount !== undefined ? general.g.guestCount : 1
                    onShownCountChanged: value = shownCount
                    onValueChanged: if (value !== shownCount) general.controller.setGuests(value)
                    background: Rectangle {
                        radius: 6
                        color: general.palette_.quietFill
                        border.color: general.palette_.edgeStrong
                        Rectangle { x: parent.width / 2; y: 4; width: 1; height: parent.height - 8; color: general.palette_.edgeStrong }
                    }
                    down.indicator: Item {
                        x: 0
                        width: stepper.width / 2
                        height: stepper.height
                        Symbol {
                            anchors.centerIn: parent
                            name: "minus"
                            width: 12
                            height: 12
                            color: stepper.down.pressed ? general.palette_.ink : general.palette_.ink2
                            opacity: stepper.value > stepper.from ? 1 : 0.4
                        }
                    }
                    up.indicator: Item {
                        x: stepper.width / 2
                        width: stepper.width / 2
                        height: stepper.height
                        Symbol {
                            anchors.centerIn: parent
                            name: "plus"
                            width: 12
                            height: 12
                            color: stepper.up.pressed ? general.palette_.ink : general.palette_.ink2
                            opacity: stepper.value < stepper.to ? 1 : 0.4
                        }
                    }
                }
                KeyButton {
                    objectName: "saveGuestsKey"
                    visible: !!general.g.owner
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Save"
                    enabled: !!general.g.saveGuestsEnabled
                    onClicked: general.controller.saveGuests()
                }
            }
        }
    }

    RowLayout {
        objectName: "defaultsBar"
        visible: !!general.g.defaultsBar
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        KeyButton {
            objectName: "cancelDefaults"
            text: "Cancel"
            onClicked: general.controller.cancelDefaults()
        }
        KeyButton {
            objectName: "saveDefaults"
            prominent: true
            text: general.g.saveDefaultsTitle || "Save defaults"
            enabled: !!general.g.saveDefaultsEnabled
            onClicked: general.controller.saveDefaults()
        }
    }

    NoticeLine {
        objectName: "outcomeLine"
        visible: !!general.whole.outcome
        Layout.fillWidth: true
        text: general.whole.outcome ? general.whole.outcome.text : ""
        tone: general.whole.outcome ? general.whole.outcome.tone : "quiet"
    }
}
