import QtQuick
import Pelk.Design

// A two-digit field 24 wide for an hour or a minute, centred, monospaced digits. What is typed
// keeps only its first two numerals; the arrow keys step within lower..upper, wrapping; Return
// clamps the value into the range; each written with two digits when `pad` is set. `rules` holds
// the arithmetic (an offer model's digitsSanitised, digitsStepped and digitsCommitted).
TextInput {
    id: field
    property QtObject rules: null
    property int lower: 0
    property int upper: 59
    property bool pad: false
    property string label

    width: 24
    horizontalAlignment: TextInput.AlignHCenter
    font: Tokens.monospacedDigits(Tokens.textStyle("body"))
    color: Environment.palette.ink
    selectByMouse: true
    activeFocusOnTab: true
    Accessible.role: Accessible.EditableText
    Accessible.name: label

    onTextEdited: {
        if (!rules) return
        const clean = rules.digitsSanitised(text)
        if (clean !== text) text = clean
    }
    Keys.onUpPressed: (event) => { if (rules) text = rules.digitsStepped(text, 1, lower, upper, pad); event.accepted = true }
    Keys.onDownPressed: (event) => { if (rules) text = rules.digitsStepped(text, -1, lower, upper, pad); event.accepted = true }
    onAccepted: if (rules) text = rules.digitsCommitted(text, lower, upper, pad)

    FocusRing { radius: 4; on: field.activeFocus }
}
