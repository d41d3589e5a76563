import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Account

// The panel through which a person signs this device in, sees why it waits for approval and
// names a new organisation, over the account model alone: it chooses what to show for the state
// and which model operation each control calls, and keeps no state of its own. Signing in: the
// spinner with the browser line (or the offline one) and Cancel. Registering: the registration
// panel. Waiting: the waiting card the model makes from its waiting copy, with the code. Signed
// out: the invite-only notice after a refused invitation, else Sign in (Continue as the last
// account when one is known). The account's note follows every layout but the signed-out one,
// which shows it itself. Return is the panel's default action where it has one: Request access,
// Continue as, or Sign in. As it appears it asks the model to read the organisations again.
FocusScope {
    id: panel
    // The account model.
    property QtObject account

    readonly property int phase: account ? account.phase : AccountModel.SignedOut
    readonly property bool signedOut: !!account && phase === AccountModel.SignedOut
    readonly property bool notInvited: signedOut && account.notInvitedLine !== ""
    readonly property string lastAccount: account ? account.lastAccount : ""
    readonly property var card: account ? account.waitingCard : ({})

    readonly property var palette_: Environment.palette
    readonly property font headline: Tokens.textStyle("headline")
    readonly property font body: Tokens.textStyle("body")
    readonly property font caption: Tokens.textStyle("caption")

    implicitWidth: 440
    implicitHeight: column.implicitHeight
    focus: true

    Component.onCompleted: if (account) account.refreshOrgs()

    Keys.onReturnPressed: defaultAction()
    Keys.onEnterPressed: defaultAction()
    function defaultAction() {
        if (!signedOut) return
        if (notInvited) account.requestAccess()
        else account.signIn(lastAccount)
    }

    // A line of the panel, wrapping in the width it is given, and read out as it says.
    component Line: Text {
        Layout.fillWidth: true
        visible: text !== ""
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: panel.palette_.ink
        font: panel.body
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    // A line in caption size and the secondary style.
    component Quiet: Line {
        color: panel.palette_.ink2
        font: panel.caption
    }
    // A line the person can select and copy, read out as it says.
    component Selectable: TextEdit {
        Layout.fillWidth: true
        visible: text !== ""
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        color: panel.palette_.ink
        font: panel.body
        selectionColor: panel.palette_.accent
        selectedTextColor: panel.palette_.accentInk
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    // A button of large control size.
    component LargeKey: KeyButton {
        implicitHeight: Tokens.metrics.sizeMd
    }
    // A row of buttons, each centred on the row's height, at the leading edge like the lines above
    // it; a column of them when the row would not fit.
    component Buttons: GridLayout {
        readonly property real rowWidth: {
            let width = 0
            for (let i = 0; i < children.length; ++i) {
                if (children[i].visible) width += children[i].implicitWidth + (width > 0 ? columnSpacing : 0)
            }
            return width
        }
        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
        columns: rowWidth <= column.width ? children.length : 1
        columnSpacing: Tokens.metrics.spaceSm
        rowSpacing: Tokens.metrics.spaceSm
    }

    ColumnLayout {
        id: column
        width: panel.width
        spacing: 12

        // Signing in.
        RowLayout {
            objectName: "signingIn"
            visible: panel.phase === AccountModel.SigningIn
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            Spinner { objectName: "spinner" }
            Text {
                objectName: "browserLine"
                Layout.maximumWidth: column.width - 16 - parent.spacing
                text: panel.account && panel.account.offline !== "" ? panel.account.offline
                                                                    : "Finish signing in in your browser."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: panel.palette_.ink2
                font: panel.body
            }
        }
        KeyButton {
            objectName: "cancelSignIn"
            visible: panel.phase === AccountModel.SigningIn
            Layout.alignment: Qt.AlignHCenter
            text: "Cancel"
            onClicked: panel.account.cancelSignIn()
        }

        // Registering: the registration panel, holding the focus while it shows.
        Loader {
            objectName: "registration"
            Layout.fillWidth: true
            active: panel.phase === AccountModel.Registering
            visible: active
            focus: active
            sourceComponent: RegistrationPanel { account: panel.account }
        }

        // Waiting.
        ColumnLayout {
            objectName: "waitingCard"
            visible: panel.phase === AccountModel.Waiting
            Layout.fillWidth: true
            spacing: 12
            Line { objectName: "joining"; text: panel.card.joining || ""; font: panel.headline }
            Line { objectName: "waitingTitle"; text: panel.card.title || ""; font: panel.headline }
            Line { objectName: "why"; text: panel.card.why || "" }
            Selectable {
                objectName: "code"
                visible: !!panel.card.showCode && text !== ""
                text: panel.card.code || ""
                font.family: Tokens.monospaced(Tokens.textStyle("title")).family
                font.pixelSize: Tokens.textStyle("title").pixelSize
                font.weight: Font.Bold
                Accessible.role: Accessible.StaticText
                Accessible.name: panel.card.spokenCode || ""
            }
            Line { objectName: "how"; text: panel.card.how || "" }
            Quiet {
                objectName: "status"
                text: !panel.account ? "" : panel.account.offline !== "" ? panel.account.offline : panel.account.checking
            }
            Buttons {
                KeyButton {
                    objectName: "continueWaiting"
                    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                    visible: !!panel.account && panel.account.ranOut && panel.lastAccount !== ""
                    text: "Continue as " + panel.lastAccount
                    onClicked: panel.account.signIn(panel.lastAccount)
                }
                KeyButton {
                    objectName: "checkNow"
                    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                    visible: !panel.card.deadEnd
                    text: "Check now"
                    onClicked: panel.account.checkNow()
                }
                KeyButton {
                    objectName: "differentAccountWaiting"
                    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                    text: "Use a different account"
                    onClicked: panel.account.useDifferentAccount()
                }
                KeyButton {
                    objectName: "cancelWaiting"
                    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                    text: "Cancel"
                    onClicked: panel.account.cancelSignIn()
                }
            }
            Quiet { objectName: "lost"; text: panel.card.lost || "" }
            Quiet { objectName: "footer"; text: panel.card.footer || "" }
        }

        // Signed out, after a refused invitation.
        ColumnLayout {
            objectName: "inviteOnly"
            visible: panel.notInvited
            Layout.fillWidth: true
            spacing: 12
            Line { objectName: "inviteHeadline"; text: "PELK DRIVE is invite-only right now."; font: panel.headline }
            Selectable { objectName: "notInvitedLine"; text: panel.account ? panel.account.notInvitedLine : "" }
            Buttons {
                LargeKey {
                    objectName: "requestAccess"
                    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                    text: "Request access"
                    prominent: true
                    onClicked: panel.account.requestAccess()
                }
                KeyButton {
                    objectName: "differentEmail"
                    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                    text: "Use a different email"
                    onClicked: panel.account.useDifferentEmail()
                }
                KeyButton {
                    objectName: "close"
                    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                    text: "Close"
                    onClicked: panel.account.forgetNotInvited()
                }
            }
        }

        // Signed out.
        ColumnLayout {
            objectName: "signIn"
            visible: panel.signedOut && !panel.notInvited
            Layout.fillWidth: true
            spacing: 12
            Line { objectName: "signInHeadline"; text: "Sign in"; font: panel.headline }
            Selectable { objectName: "signedOutNote"; text: panel.account ? panel.account.note : "" }
            Line {
                objectName: "signInLead"
                text: "Sign in with your PELK account to reach your organization's drives from this device."
                color: panel.palette_.ink2
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: Tokens.metrics.spaceSm
                LargeKey {
                    objectName: "continueAs"
                    visible: panel.lastAccount !== ""
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: column.width
                    text: "Continue as " + panel.lastAccount
                    prominent: true
                    onClicked: panel.account.signIn(panel.lastAccount)
                }
                KeyButton {
                    objectName: "differentAccount"
                    visible: panel.lastAccount !== ""
                    Layout.alignment: Qt.AlignHCenter
                    text: "Use a different account"
                    onClicked: panel.account.signIn("")
                }
                LargeKey {
                    objectName: "signInButton"
                    visible: panel.lastAccount === ""
                    Layout.alignment: Qt.AlignHCenter
                    text: "Sign in"
                    prominent: true
                    onClicked: panel.account.signIn("")
                }
            }
            Quiet {
                objectName: "inviteOnlyHint"
                text: "PELK DRIVE is invite-only for now. Sign in with the email your invite was sent to."
            }
        }

        // The account's note, after every layout but the signed-out one.
        Selectable {
            objectName: "trailingNote"
            visible: !panel.signedOut && text !== ""
            text: panel.account ? panel.account.note : ""
            font: panel.caption
            color: panel.palette_.ink2
        }
    }
}
