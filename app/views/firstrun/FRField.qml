import QtQuick
import Pelk.Design

// The first run's one-line field: the rounded field 32 tall with 12 a side over a radius-8 well,
// `label` its placeholder and accessible name, Return runs `submitted`. Its focus ring shows while
// it has focus or `shown` forces it, but never while it is switched off, when the whole field is
// drawn at 0.6. It takes the keyboard focus as it comes on screen.
RoundedField {
    id: field
    property string label
    property bool shown: false
    signal submitted()

    implicitHeight: 32
    leftPadding: 12
    rightPadding: 12
    placeholderText: label
    Accessible.name: label
    ControlStyle.noFocusEffect: true
    opacity: enabled ? 1 : 0.6
    onAccepted: submitted()
    Component.onCompleted: forceActiveFocus()

    background: Well {
        radius: 8
        FieldFocus {
            objectName: "ring"
            radius: 8
            on: (field.activeFocus || field.shown || field.Environment.interactionShown === Environment.Focused)
                && field.enabled
        }
    }
}
