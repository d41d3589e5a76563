import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings
import Pelk.Share
import Pelk.Team

// The open member's card (`card`, as the People tab's controller gives it), padded 16 and 16
// apart on a quiet plate of radius 12: the header (avatar 40, name in the title font over the
// e-mail, the close glyph); the role (the role mark, or for those who run the team the rail of
// Guest, Member and Admin with its refusals and the Admin note); the drives, each a row at least
// 44 high with its picture (0.45 without access), name, access line, level and chevron, opening
// the drive's Access tab; a Guest's end date and share-link switch; and the keys that suspend and
// remove. Every change goes through the tab's controller (`tab`), which asks first.
Item {
    id: person
    property var card: ({})
    property var tab: null
    readonly property var palette_: Environment.palette
    implicitHeight: column.implicitHeight + 32

    component Label_: Text {
        textFormat: Text.PlainText
        font.family: Tokens.textStyle("caption").family
        font.pixelSize: Tokens.textStyle("caption").pixelSize
        font.weight: Font.DemiBold
        color: person.palette_.ink2
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: person.palette_.quietFill
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: cardMenu.popup()
    }
    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: person.width - 32
        spacing: 16

        // Header
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Avatar { name: person.card.name || ""; picture: person.card.picture || ""; size: 40; Accessible.ignored: true }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                CutName {
                    objectName: "cardName"
                    Layout.fillWidth: true
                    text: person.card.name || ""
                    font.family: Tokens.font("title").family
                    font.pixelSize: Tokens.font("title").pixelSize
                    font.weight: Font.DemiBold
                }
                CutName {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: person.card.email || ""
                    font: Tokens.textStyle("callout")
                    color: person.palette_.ink3
                }
            }
            GlyphButton {
                id: closeGlyph
                objectName: "closeCard"
                Accessible.name: "Close"
                contentItem: Symbol { name: "xmark"; color: parent.glyphColour; width: 16; height: 16 }
                onClicked: if (person.tab) person.tab.closeCard()
                HelpTip { text: "Close"; shown: closeGlyph.hovered }
            }
        }

        // Role
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label_ { text: "Role" }
            RoleMark { visible: !person.card.rail; role: person.card.role || "" }
            ChoiceRail {
                id: rail
                objectName: "roleRail"
                visible: !!person.card.rail
                Layout.fillWidth: true
                label: "Role"
                choices: person.card.choices || []
                picked: person.card.role
                why: person.card.why || ""
                allowed: function(value) {
                    const list = person.card.choices || []
                    for (let i = 0; i < list.length; ++i) if (list[i].value === value) return list[i].allowed
                    return false
                }
                onPick: value => { if (person.tab) person.tab.pickRole(value) }
            }
            Text {
                objectName: "adminNote"
                textFormat: Text.PlainText
                visible: !!person.card.adminNote
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "Making someone an Admin asks you to sign in again."
                font: Tokens.textStyle("callout")
                color: person.palette_.ink3
            }
        }

        // Drives
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label_ { text: "Drives" }
            Repeater {
                model: person.card.drives || []
                RowButton {
                    id: driveRow
                    required property var modelData
                    objectName: "driveRow-" + modelData.id
                    Layout.fillWidth: true
                    implicitHeight: Math.max(44, driveLabel.implicitHeight + 8)
                    radius: 8
                    onClicked: if (person.tab) person.tab.driveAccess(modelData.id)
                    Accessible.name: modelData.name + ", " + modelData.level + ", " + modelData.line + ". Open its Access."
                    HelpTip { text: "Access on " + driveRow.modelData.name; shown: driveRow.hovered }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: driveMenu.popup()
                    }
                    ContextMenu {
                        id: driveMenu
                        entries: [{ id: "access", title: "Open Access on " + driveRow.modelData.name, symbol: "person.2",
                                    enabled: true, destructive: false, isDivider: false, shortcut: "",
                                    run: function() { if (person.tab) person.tab.driveAccess(driveRow.modelData.id) } }]
                    }
                    contentItem: Item {
                        implicitHeight: driveLabel.implicitHeight
                        RowLayout {
                            id: driveLabel
                            x: 4
                            width: parent.width - 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            TeamDriveArt {
                                objectName: "driveArt"
                                drive: driveRow.modelData
                                side: 32
                                opacity: driveRow.modelData.none ? 0.45 : 1
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Text {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: driveRow.modelData.name
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.family: Tokens.textStyle("callout").family
                                    font.pixelSize: Tokens.textStyle("callout").pixelSize
                                    font.weight: Font.Medium
                                    color: person.palette_.ink
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: driveRow.modelData.line
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    font: Tokens.textStyle("caption")
                                    color: person.palette_.ink3
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                Layout.leftMargin: 4
                                text: driveRow.modelData.level
                                font: Tokens.textStyle("callout")
                                color: person.palette_.ink2
                            }
                            Symbol { name: "chevron.right"; color: person.palette_.ink3; width: 12; height: 12 }
                        }
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                visible: !!person.card.drivesNote
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "Change what someone opens on the drive itself, under Access."
                font: Tokens.textStyle("caption")
                color: person.palette_.ink3
            }
        }

        // Guest
        ColumnLayout {
            objectName: "guestSection"
            visible: !!person.card.guest
            Layout.fillWidth: true
            spacing: 8
            OptionRow {
                Layout.fillWidth: true
                title: "Guest until"
                line: person.card.guestLine || ""
            }
            OptionRow {
                Layout.fillWidth: true
                title: "Can make share links"
                line: person.card.linksLine || ""
                SettingsSwitch {
                    id: linksSwitch
                    objectName: "linksSwitch"
                    label: "Can make share links"
                    enabled: !!person.card.linksSwitch
                    checked: !!person.card.makesLinks
                    // It shows the member as the team has them: a flip asks, and moves back.
                    onToggled: {
                        const on = checked
                        checked = Qt.binding(() => !!person.card.makesLinks)
                        if (person.tab) person.tab.setLinks(on)
                    }
                }
            }
        }

        // Actions
        RowLayout {
            objectName: "cardKeys"
            visible: !!person.card.keys
            spacing: 8
            KeyButton {
                objectName: "suspendKey"
                text: person.card.suspendKey || ""
                onClicked: if (person.tab) person.tab.suspendKey()
            }
            DangerKeyButton {
                objectName: "removeKey"
                text: person.card.removeKey || ""
                onClicked: if (person.tab) person.tab.removeKey()
            }
        }
        Text {
            objectName: "onlyOwner"
            textFormat: Text.PlainText
            visible: !!person.card.onlyOwner
            text: "Only the Owner changes an Admin."
            font: Tokens.textStyle("callout")
            color: person.palette_.ink3
        }
    }
    ContextMenu {
        id: cardMenu
        entries: {
            const list = []
            const menu = person.card.menu || []
            for (let i = 0; i < menu.length; ++i) {
                const e = menu[i]
                if (e.divider) list.push({ id: "divider" + i, title: "", symbol: "", enabled: false, destructive: false,
                                           isDivider: true, shortcut: "", run: function() {} })
                if (e.entries.length > 0) {
                    // The role's entries in line, under the menu's title.
                    list.push({ id: "roleTitle", title: e.title, symbol: e.symbol, enabled: false, destructive: false,
                                isDivider: false, shortcut: "", run: function() {} })
                    for (let j = 0; j < e.entries.length; ++j) {
                        const sub = e.entries[j]
                        list.push({ id: sub.action, title: "    " + sub.title, symbol: "", enabled: sub.enabled,
                                    destructive: false, isDivider: false, shortcut: "",
                                    run: function() { if (person.tab) person.tab.menuAction(sub.action) } })
                    }
                    continue
                }
                list.push({ id: e.action, title: e.title, symbol: e.symbol, enabled: e.enabled, destructive: e.destructive,
                            isDivider: false, shortcut: "",
                            run: function() { if (person.tab) person.tab.menuAction(e.action) } })
            }
            return list
        }
    }
}
