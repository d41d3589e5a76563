import QtQuick
import QtQuick.Layouts
import Pelk.Design

// One finished answer about a device: its sentence, selectable and wrapping onto as many lines as
// it needs, and Done (small), on the sentence's first baseline; Done, like Dismiss in its context
// menu, takes the answer off the model's list.
RowLayout {
    id: row
    // The account model, the id of the device the answer is about, and the answer's sentence.
    property QtObject account
    property string deviceId
    property string text

    function dismiss() { account.dismissResult(deviceId) }

    TextEdit {
        objectName: "sentence"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignBaseline
        text: row.text
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        readOnly: true
        selectByMouse: true
        color: Environment.palette.ink
        font: Tokens.textStyle("body")
        selectionColor: Environment.palette.accent
        selectedTextColor: Environment.palette.accentInk
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    KeyButton {
        objectName: "done"
        Layout.alignment: Qt.AlignBaseline
        small: true
        text: "Done"
        onClicked: row.dismiss()
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }
    ContextMenu {
        id: menu
        objectName: "menu"
        entries: [{ id: "dismiss", title: "Dismiss", symbol: "checkmark", enabled: true, destructive: false,
                    isDivider: false, shortcut: "", run: () => row.dismiss() }]
    }
}
