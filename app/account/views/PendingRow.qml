import QtQuick
import QtQuick.Layouts
import Pelk.Design

// One device waiting for this person's approval, with the field for the code it shows: "Add this
// device?", its name with Decline, its owner's e-mail, the line asking that person for the code
// (not for the person's own device), the field and Add device, enabled only when the typed code is
// the device's own (or, the model decides, that of a device listed under the same-reading name and
// e-mail, which Add device then adds), and the wrong-code line once six characters are typed. The whole row, its
// context menu (Add device, Decline request) included, is disabled while the model is working.
// The typed code is the row's own and lasts while the row does; the list keeps a device's row
// across refreshes.
ColumnLayout {
    id: row
    // The account model, and the waiting device as the model's list gives it.
    property QtObject account
    required property string deviceId
    required property string name
    required property string email
    required property bool own
    required property string askLine
    // What has been typed for it.
    property string code: ""
    // Whether a row stands above this one: a hairline then parts them, so each "Add this device?"
    // reads as the start of its own device.
    property bool divided: false

    readonly property bool working: !!account && account.working
    readonly property bool matches: !!account && account.codeMatches(deviceId, code)
    readonly property var palette_: Environment.palette
    readonly property font body: Tokens.textStyle("body")
    readonly property font caption: Tokens.textStyle("caption")

    spacing: 4
    enabled: !working

    function add() { if (!working && matches) account.approveDevice(deviceId, code) }
    function decline() { if (!working) account.declineDevice(deviceId) }

    // A line of the row, wrapping in the width it is given, and read out as it says.
    component Line: Text {
        Layout.fillWidth: true
        visible: text !== ""
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: row.palette_.ink
        font: row.caption
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Rectangle {
        objectName: "divider"
        visible: row.divided
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        implicitHeight: 1
        color: row.palette_.edge
    }
    Line { objectName: "question"; text: "Add this device?"; font.family: row.body.family; font.pixelSize: row.body.pixelSize; font.weight: Font.Bold }
    RowLayout {
        Layout.fillWidth: true
        Line { objectName: "name"; text: row.name; font: row.body }
        KeyButton {
            objectName: "decline"
            Layout.alignment: Qt.AlignVCenter
            small: true
            text: "Decline"
            onClicked: row.decline()
        }
    }
    TextEdit {
        objectName: "email"
        Layout.fillWidth: true
        text: row.email
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        readOnly: true
        selectByMouse: true
        color: row.palette_.ink2
        font: row.caption
        selectionColor: row.palette_.accent
        selectedTextColor: row.palette_.accentInk
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Line { objectName: "ask"; text: row.own ? "" : row.askLine }
    RowLayout {
        Layout.fillWidth: true
        RoundedField {
            objectName: "code"
            Layout.fillWidth: true
            text: row.code
            placeholderText: "Code shown on " + row.name
            // The placeholder is the field's label, which assistive tools read out as its name.
            Accessible.name: placeholderText
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhPreferUppercase
            onTextEdited: row.code = text
            onAccepted: row.add()
        }
        KeyButton {
            objectName: "add"
            Layout.alignment: Qt.AlignVCenter
            small: true
            text: "Add device"
            enabled: row.matches
            onClicked: row.add()
        }
    }
    Line {
        objectName: "mismatch"
        text: row.account ? row.account.codeMismatchLine(row.deviceId, row.code) : ""
        color: row.palette_.ink2
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }
    ContextMenu {
        id: menu
        objectName: "menu"
        entries: [
            { id: "add", title: "Add device", symbol: "plus", enabled: () => !row.working && row.matches,
              destructive: false, isDivider: false, shortcut: "", run: () => row.add() },
            { id: "-", title: "", symbol: "", enabled: false, destructive: false, isDivider: true, shortcut: "",
              run: () => {} },
            { id: "decline", title: "Decline request", symbol: "xmark", enabled: () => !row.working,
              destructive: false, isDivider: false, shortcut: "", run: () => row.decline() },
        ]
    }
}
