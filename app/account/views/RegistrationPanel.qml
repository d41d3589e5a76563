import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Pelk.Design
import Pelk.Account

// The registration panel over the account model, for a person in no organisation: nothing without
// a draft; the first screen (who the organisation is for) until the person has moved on to naming
// with a kind chosen; then the naming screen for that kind, with the working row while Set up
// runs. Every answer goes straight to the model, which keeps it; the panel holds only the name
// field's focus. Return is the screen's default action (Continue, or the primary button when it
// is enabled); in the name field it calls setUp, which refuses a name of its own accord.
FocusScope {
    id: panel
    // The account model: hasDraft, draftKind, draftName, draftNaming, sent, nameRefusalLine,
    // setUpButtonTitle, working and offline, and the registration actions.
    property QtObject account

    readonly property bool hasDraft: !!account && account.hasDraft
    readonly property bool naming: hasDraft && account.draftNaming && account.draftKind !== AccountModel.NoKind
    readonly property bool business: hasDraft && account.draftKind === AccountModel.Business
    readonly property bool working: !!account && account.working
    readonly property bool sent: !!account && account.sent !== AccountModel.NotSent
    readonly property string refusal: hasDraft ? account.nameRefusalLine : ""
    readonly property string offline: !!account ? account.offline : ""
    // What Return runs on each screen; the buttons say when it may run.
    readonly property bool canContinue: hasDraft && account.draftKind !== AccountModel.NoKind
    readonly property bool canSetUp: refusal === "" && !working

    readonly property var palette_: Environment.palette
    readonly property font headline: Tokens.textStyle("headline")
    readonly property font body: Tokens.textStyle("body")
    readonly property font caption: Tokens.textStyle("caption")

    implicitWidth: 360
    implicitHeight: hasDraft ? (naming ? namingScreen.implicitHeight : whoScreen.implicitHeight) : 0
    focus: true

    Keys.onReturnPressed: defaultAction()
    Keys.onEnterPressed: defaultAction()
    function defaultAction() {
        if (!hasDraft) return
        if (!naming) {
            if (canContinue) account.continueRegistration()
        } else if (canSetUp) {
            account.setUp()
        }
    }

    // A text of the panel, wrapping in the width it is given.
    component Line: Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: panel.palette_.ink
        font: panel.body
    }
    // A line in caption size and the secondary style.
    component Quiet: Line {
        color: panel.palette_.ink2
        font: panel.caption
    }
    // A button of large control size.
    component LargeKey: KeyButton {
        implicitHeight: Tokens.metrics.sizeMd
    }

    // One option of who the organisation is for: a radio mark, then its title over its sentence.
    // Its check follows the draft; choosing it tells the model.
    component KindRow: T.RadioButton {
        id: row
        property int kind
        property string sentence

        Layout.fillWidth: true
        checkable: false
        checked: panel.hasDraft && panel.account.draftKind === kind
        focusPolicy: Qt.StrongFocus
        onClicked: panel.account.chooseKind(kind)
        // The option is never checked by itself (the draft checks it), so an assistive tool's
        // press or toggle would change nothing unless it chooses too.
        Accessible.onPressAction: if (row.enabled) panel.account.chooseKind(kind)
        Accessible.onToggleAction: if (row.enabled) panel.account.chooseKind(kind)
        spacing: Tokens.metrics.spaceSm
        padding: Tokens.metrics.spaceXs
        leftPadding: padding + 16 + spacing
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding

        indicator: Rectangle {
            objectName: "mark"
            x: row.padding
            y: row.topPadding + (titleText.implicitHeight - height) / 2
            width: 16
            height: 16
            radius: 8
            // Unchecked, it is filled and rimmed as a plain key is, so it reads on a dark ground.
            color: row.checked ? panel.palette_.accent : panel.Environment.dark ? panel.palette_.quietFillStrong
                                                                                : panel.palette_.surface
            border.width: row.checked ? 0 : 1
            border.color: panel.Environment.dark ? panel.palette_.ink4 : panel.palette_.edgeStrong
            Rectangle {
                anchors.centerIn: parent
                width: 6
                height: 6
                radius: 3
                color: panel.palette_.accentInk
                visible: row.checked
            }
            FocusRing { radius: 8; on: row.visualFocus || row.Environment.interactionShown === Environment.Focused }
        }
        contentItem: ColumnLayout {
            spacing: 2
            Text {
                id: titleText
                objectName: "title"
                Layout.fillWidth: true
                text: row.text
                textFormat: Text.PlainText
                color: panel.palette_.ink
                font: panel.body
            }
            Text {
                objectName: "sentence"
                Layout.fillWidth: true
                text: row.sentence
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: panel.palette_.ink2
                font: panel.caption
            }
        }
    }

    ButtonGroup { id: kinds }

    // Who the organisation is for.
    ColumnLayout {
        id: whoScreen
        objectName: "who"
        width: panel.width
        visible: panel.hasDraft && !panel.naming
        spacing: Tokens.metrics.spaceSm

        Line { objectName: "welcome"; text: "Welcome to PELK DRIVE"; font: panel.headline }
        Line { objectName: "question"; text: "Who is this for?" }
        ColumnLayout {
            objectName: "kinds"
            Layout.fillWidth: true
            spacing: Tokens.metrics.spaceXs
            Accessible.role: Accessible.Grouping
            Accessible.name: "Who is this for?"
            KindRow {
                objectName: "personal"
                ButtonGroup.group: kinds
                kind: AccountModel.Personal
                text: "Just me"
                sentence: "For your own work, as a freelancer or for yourself. You can invite people later."
            }
            KindRow {
                objectName: "business"
                ButtonGroup.group: kinds
                kind: AccountModel.Business
                text: "A studio or business"
                sentence: "Your drives belong to the business, and you invite the people who work on them."
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Tokens.metrics.spaceXs
            spacing: Tokens.metrics.spaceSm
            LargeKey {
                objectName: "continue"
                text: "Continue"
                prominent: true
                enabled: panel.canContinue
                onClicked: panel.account.continueRegistration()
            }
            KeyButton {
                objectName: "cancelWho"
                text: "Cancel"
                onClicked: panel.account.cancelSignIn()
            }
        }
    }

    // Naming the organisation.
    ColumnLayout {
        id: namingScreen
        objectName: "naming"
        width: panel.width
        visible: panel.naming
        spacing: Tokens.metrics.spaceSm
        onVisibleChanged: if (visible) nameField.forceActiveFocus()
        Component.onCompleted: if (visible) nameField.forceActiveFocus()

        Line { objectName: "welcomeNaming"; text: "Welcome to PELK DRIVE"; font: panel.headline }
        Line {
            objectName: "label"
            text: panel.business ? "Business name" : "Your name"
            font.family: Tokens.textStyle("subheadline").family
            font.pixelSize: Tokens.textStyle("subheadline").pixelSize
            font.weight: Font.Bold
        }
        RoundedField {
            id: nameField
            objectName: "name"
            Layout.fillWidth: true
            text: panel.hasDraft ? panel.account.draftName : ""
            placeholderText: panel.business ? "Business name" : "Your name"
            enabled: !panel.working && !panel.sent
            onTextEdited: panel.account.setOrganizationName(text)
            onAccepted: panel.account.setUp()
        }
        Quiet {
            objectName: "seen"
            text: panel.business ? "Everyone you invite sees this name." : "People you invite see this name."
        }
        Quiet {
            objectName: "refusal"
            visible: text !== ""
            text: panel.refusal
        }
        RowLayout {
            objectName: "workingRow"
            Layout.alignment: Qt.AlignHCenter
            visible: panel.working
            spacing: Tokens.metrics.spaceSm
            Spinner { objectName: "spinner" }
            Text {
                objectName: "workingLine"
                text: panel.offline !== "" ? panel.offline : "Setting up PELK DRIVE\u2026"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.maximumWidth: namingScreen.width - 16 - parent.spacing
                color: panel.palette_.ink2
                font: panel.caption
            }
        }
        KeyButton {
            objectName: "stopWaiting"
            Layout.alignment: Qt.AlignHCenter
            visible: panel.working && panel.offline !== ""
            text: "Stop waiting"
            onClicked: panel.account.stopWaiting()
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Tokens.metrics.spaceXs
            spacing: Tokens.metrics.spaceSm
            LargeKey {
                objectName: "setUp"
                // A long name elides in the title rather than pushing the row past the panel.
                Layout.maximumWidth: namingScreen.width - back.width - cancelNaming.width - 2 * parent.spacing
                text: panel.hasDraft ? panel.account.setUpButtonTitle : ""
                prominent: true
                enabled: panel.canSetUp
                onClicked: panel.account.setUp()
            }
            KeyButton {
                id: back
                objectName: "back"
                text: "Back"
                enabled: !panel.working && !panel.sent
                onClicked: panel.account.backToKind()
            }
            KeyButton {
                id: cancelNaming
                objectName: "cancelNaming"
                text: "Cancel"
                onClicked: panel.account.cancelSignIn()
            }
        }
    }
}
