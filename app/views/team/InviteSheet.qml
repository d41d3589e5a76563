import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Share
import Pelk.Team

// The invite sheet, exactly 640 wide, its height its content's: the header ("Invite to <org>" and
// the close glyph); the form (the answer to what was sent, the phase's notice, the address field,
// the role rail with its line, the Guest's drives and term rails, 288 wide, and the card of what
// the invitee would open); a hairline; and the footer with "Send invite". `fields` are the
// window's (its sheets' `invite`), `sheets` the window's sheets, whose sendInvite and close it
// calls; its choices are its InviteController's and leave it only as the address and the role.
FluidGlass {
    id: sheet
    objectName: "inviteSheet"
    property var fields: ({})
    property QtObject sheets: null
    readonly property alias controller: invite
    readonly property var v: invite.view
    readonly property var palette_: Environment.palette

    function send() { if (sheets && invite.view.canSend) sheets.sendInvite(invite.email, invite.role) }
    function close() { if (sheets) sheets.close() }

    // Its natural width too: the window's sheet glass is sized by it, and sizes the sheet in turn.
    implicitWidth: 640
    width: 640
    implicitHeight: column.implicitHeight
    height: implicitHeight
    radius: 12
    Accessible.role: Accessible.Dialog
    Accessible.name: (v.title || "") + ", dialog"
    Keys.onEscapePressed: sheet.close()

    InviteController {
        id: invite
        fields: sheet.fields
    }

    component Heading: Text {
        textFormat: Text.PlainText
        font.family: Tokens.textStyle("callout").family
        font.pixelSize: Tokens.textStyle("callout").pixelSize
        font.weight: Font.Medium
        color: sheet.palette_.ink2
    }

    ColumnLayout {
        id: column
        width: sheet.width
        spacing: 0

        // Header
        RowLayout {
            objectName: "inviteHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 16
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            Text {
                objectName: "inviteTitle"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: sheet.v.title || ""
                elide: Text.ElideRight
                font.family: Tokens.font("title").family
                font.pixelSize: Tokens.font("title").pixelSize
                font.weight: Font.DemiBold
                color: sheet.palette_.ink
            }
            GlyphButton {
                id: closeGlyph
                objectName: "closeInvite"
                Accessible.name: "Close"
                contentItem: Symbol { name: "xmark"; color: parent.glyphColour; width: 16; height: 16 }
                onClicked: sheet.close()
                HelpTip { text: "Close"; shown: closeGlyph.hovered }
            }
        }

        // Form
        ColumnLayout {
            objectName: "inviteForm"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 16
            spacing: 16

            ShareNotice {
                objectName: "sentNotice"
                visible: (sheet.v.sent || "") !== ""
                Layout.fillWidth: true
                symbol: sheet.v.refused ? "exclamationmark.triangle.fill" : "checkmark"
                text: sheet.v.sent || ""
                tint: sheet.v.refused ? sheet.palette_.signalWarning : sheet.palette_.signalSuccess
            }
            ShareNotice {
                objectName: "phaseNotice"
                visible: sheet.v.phase === "failed" || sheet.v.phase === "offline"
                Layout.fillWidth: true
                symbol: sheet.v.phase === "failed" ? "exclamationmark.triangle.fill" : "wifi.slash"
                text: sheet.v.phase === "failed" ? (sheet.v.failure || "")
                      : "You\u2019re offline. An invite needs internet. Your choices stay here until you\u2019re back."
                tint: sheet.v.phase === "failed" ? sheet.palette_.signalWarning : sheet.palette_.ink2
            }

            // Address
            Item {
                objectName: "addressField"
                Layout.fillWidth: true
                implicitHeight: Math.max(32, address.implicitHeight + 12)
                Well { anchors.fill: parent; radius: 8 }
                RowLayout {
                    x: 12
                    width: parent.width - 24
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Symbol { name: "envelope"; color: sheet.palette_.ink3; width: 16; height: 16 }
                    TextInput {
                        id: address
                        objectName: "addressInput"
                        Layout.fillWidth: true
                        clip: true
                        focus: true
                        text: invite.email
                        onTextEdited: invite.email = text
                        onAccepted: sheet.send()
                        font: Tokens.textStyle("body")
                        color: sheet.palette_.ink
                        selectByMouse: true
                        Accessible.name: "Email address"
                        Text {
                            textFormat: Text.PlainText
                            visible: address.text === ""
                            text: "Email address"
                            font: address.font
                            color: sheet.palette_.ink3
                        }
                    }
                }
            }

            // Role
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Heading { text: "Role" }
                ChoiceRail {
                    objectName: "roleRail"
                    Layout.fillWidth: true
                    label: "Role"
                    choices: sheet.v.roles || []
                    picked: invite.role
                    // Read from the view, not asked of the controller, so the rail hears the
                    // fields change (a call to the controller leaves no trace to rebind on).
                    allowed: function(value) {
                        const list = sheet.v.roles || []
                        for (let i = 0; i < list.length; ++i) if (list[i].value === value) return list[i].allowed
                        return false
                    }
                    why: "Only the Owner invites Admins"
                    onPick: value => invite.role = value
                }
                Text {
                    objectName: "roleLine"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: sheet.v.roleLine || ""
                    font: Tokens.textStyle("callout")
                    color: sheet.palette_.ink3
                }
                RowLayout {
                    objectName: "clockLabel"
                    visible: (sheet.v.clockLabel || "") !== ""
                    Layout.fillWidth: true
                    spacing: 6
                    Symbol { name: "clock"; color: sheet.palette_.ink2; width: 14; height: 14; Layout.alignment: Qt.AlignTop }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: sheet.v.clockLabel || ""
                        font: Tokens.textStyle("callout")
                        color: sheet.palette_.ink2
                    }
                }
            }

            // A Guest's drives and term
            ColumnLayout {
                objectName: "guestDrives"
                visible: invite.role === "guest"
                Layout.fillWidth: true
                spacing: 4
                Heading { text: "Drives they open" }
                Repeater {
                    model: sheet.v.drives || []
                    RowLayout {
                        required property var modelData
                        objectName: "pickRow-" + modelData.id
                        Layout.fillWidth: true
                        spacing: 8
                        TeamDriveArt { drive: modelData; side: 32 }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: modelData.name
                            elide: Text.ElideRight
                            font: Tokens.textStyle("body")
                            color: sheet.palette_.ink
                        }
                        ChoiceRail {
                            objectName: "levelRail"
                            Layout.preferredWidth: 288
                            label: "Level on " + modelData.name
                            choices: sheet.v.levels || []
                            picked: modelData.pick
                            onPick: value => invite.pick(modelData.id, value)
                        }
                    }
                }
            }
            ColumnLayout {
                objectName: "guestTerm"
                visible: invite.role === "guest"
                Layout.fillWidth: true
                spacing: 4
                Heading { text: "Guest for" }
                ChoiceRail {
                    objectName: "termRail"
                    Layout.preferredWidth: 288
                    label: "Guest for"
                    choices: sheet.v.terms || []
                    picked: invite.term
                    onPick: value => invite.term = value
                }
            }

            // What they would open
            Item {
                objectName: "opensCard"
                Layout.fillWidth: true
                implicitHeight: opens.implicitHeight + 24
                Rectangle { anchors.fill: parent; radius: 8; color: sheet.palette_.quietFill }
                ColumnLayout {
                    id: opens
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 4
                    Text {
                        objectName: "opensHeading"
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: sheet.v.heading || ""
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font.family: Tokens.textStyle("callout").family
                        font.pixelSize: Tokens.textStyle("callout").pixelSize
                        font.weight: Font.Medium
                        color: sheet.palette_.ink2
                    }
                    Repeater {
                        model: sheet.v.opens || []
                        RowLayout {
                            required property var modelData
                            spacing: 8
                            TeamDriveArt { drive: modelData; side: 20 }
                            Text { textFormat: Text.PlainText; text: modelData.name; font: Tokens.textStyle("callout"); color: sheet.palette_.ink }
                            Text { textFormat: Text.PlainText; text: modelData.level; font: Tokens.textStyle("callout"); color: sheet.palette_.ink2 }
                        }
                    }
                    Text {
                        objectName: "guestEnd"
                        textFormat: Text.PlainText
                        visible: (sheet.v.opens || []).length > 0 && (sheet.v.guestEnd || "") !== ""
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: sheet.v.guestEnd || ""
                        font: Tokens.textStyle("callout")
                        color: sheet.palette_.ink3
                    }
                    Text {
                        objectName: "opensNothing"
                        textFormat: Text.PlainText
                        visible: (sheet.v.opens || []).length === 0
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: sheet.v.nothing || ""
                        font: Tokens.textStyle("callout")
                        color: sheet.palette_.ink3
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: sheet.palette_.edge
        }

        // Footer
        RowLayout {
            objectName: "inviteFooter"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            spacing: 12
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "They sign in with this email, then you approve their device."
                font: Tokens.textStyle("callout")
                color: sheet.palette_.ink3
            }
            Key {
                objectName: "sendKey"
                symbol: "paperplane"
                title: "Send invite"
                prominent: true
                help: sheet.v.holdReason || ""
                enabled: !!sheet.v.canSend
                onClicked: sheet.send()
            }
        }
    }
}
