import QtQuick
import Pelk.Design

// Keys in each state: rows plain, prominent, disabled, small, small tinted with signalDanger;
// columns at rest, hover, pressed, focused.
Column {
    x: 8
    y: 8
    spacing: 8
    Repeater {
        model: [
            { prominent: false, enabled: true, label: "Restore" },
            { prominent: true, enabled: true, label: "Save" },
            { prominent: true, enabled: false, label: "Send" },
            { prominent: false, enabled: true, label: "Decline", small: true },
            { prominent: false, enabled: true, label: "Sign in again", small: true, tinted: true },
        ]
        Row {
            required property var modelData
            spacing: 12
            Repeater {
                model: [Environment.NoInteraction, Environment.Hover, Environment.Pressed, Environment.Focused]
                Item {
                    required property int modelData
                    width: key.width + 8
                    height: key.height + 8
                    Environment.interactionShown: modelData
                    KeyButton {
                        id: key
                        x: 4
                        y: 4
                        text: parent.parent.modelData.label
                        prominent: parent.parent.modelData.prominent
                        enabled: parent.parent.modelData.enabled
                        small: !!parent.parent.modelData.small
                        tint: parent.parent.modelData.tinted ? Environment.palette.signalDanger : undefined
                    }
                }
            }
        }
    }
}
