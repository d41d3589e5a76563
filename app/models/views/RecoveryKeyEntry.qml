import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Models

// Where the person types the Recovery Kit key, over its RecoverModel: while typing, opening or
// refused, the key field with its counter, the refusal's sentence, the working line and Cancel
// with "Open my drives"; once opened, what opened and what still waits, with Done; when the
// recovery could not be run at all, the helper's silence with Cancel and Try again. The field is
// bound to what the model holds, so it empties when the model clears it after every attempt.
// Return is the entry's default action: the phase's primary button, when it is enabled.
FocusScope {
    id: entry
    // The RecoverModel.
    property QtObject model
    // Whether the key field has the focus.
    readonly property bool focused: field.activeFocus
    // Cancel and Done: the host closes the entry.
    signal close()

    readonly property int phase: model ? model.phase : RecoverModel.Typing
    readonly property bool opened: phase === RecoverModel.Opened
    readonly property bool unreachable: phase === RecoverModel.Unreachable
    readonly property bool typing: !opened && !unreachable
    readonly property bool opening: phase === RecoverModel.Opening

    readonly property var palette_: Environment.palette
    readonly property font headline: Tokens.textStyle("headline")
    readonly property font body: Tokens.textStyle("body")
    readonly property font callout: Tokens.textStyle("callout")
    readonly property font caption: Tokens.textStyle("caption")

    implicitWidth: 320
    implicitHeight: column.implicitHeight

    Keys.onReturnPressed: defaultAction()
    Keys.onEnterPressed: defaultAction()
    function defaultAction() {
        if (!model) return
        if (opened) entry.close()
        else if (unreachable) model.retype()
        else if (model.canOpen) model.open()
    }

    // A line of the entry, wrapping in the width it is given.
    component Line: Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: entry.palette_.ink
        font: entry.body
    }

    ColumnLayout {
        id: column
        width: entry.width
        spacing: 8

        // Opened.
        SymbolLabel {
            objectName: "opened"
            Layout.fillWidth: true
            visible: entry.opened
            text: entry.model ? entry.model.openedLine : ""
            symbol: "checkmark.circle.fill"
            color: entry.palette_.signalSuccess
        }
        Line {
            objectName: "stillClosed"
            visible: entry.opened && text !== ""
            text: entry.model ? entry.model.stillClosedLine : ""
            font: entry.callout
            color: entry.palette_.ink2
        }
        RowLayout {
            visible: entry.opened
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            KeyButton {
                objectName: "done"
                text: "Done"
                prominent: true
                onClicked: entry.close()
            }
        }

        // Unreachable, and typing, opening or refused.
        Line {
            objectName: "title"
            visible: !entry.opened
            text: "Use your Recovery Kit"
            font: entry.headline
        }
        SymbolLabel {
            objectName: "silent"
            Layout.fillWidth: true
            visible: entry.unreachable
            text: entry.model ? entry.model.silentLine : ""
            symbol: "wifi.slash"
            color: entry.palette_.signalWarning
            selectable: true
        }
        RowLayout {
            visible: entry.unreachable
            Layout.fillWidth: true
            spacing: Tokens.metrics.spaceSm
            Item { Layout.fillWidth: true }
            KeyButton {
                objectName: "cancelSilent"
                text: "Cancel"
                onClicked: entry.close()
            }
            KeyButton {
                objectName: "tryAgain"
                text: "Try again"
                prominent: true
                onClicked: entry.model.retype()
            }
        }

        // Typing, opening or refused.
        Line {
            objectName: "lead"
            visible: entry.typing
            text: "Type the key from your Recovery Kit. It is checked on this device and never sent anywhere."
            font: entry.callout
            color: entry.palette_.ink2
        }
        // The rounded-border field, in the body's monospaced form. It draws no focus effect of its
        // own, and the style draws none. Nothing typed is predicted, corrected or kept by the input
        // method.
        RoundedField {
            id: field
            objectName: "key"
            Layout.fillWidth: true
            visible: entry.typing
            text: entry.model ? entry.model.typed : ""
            placeholderText: "Recovery key"
            font: Tokens.monospaced(entry.body)
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
            enabled: !entry.opening
            focus: true
            Accessible.name: "Recovery key"
            onTextEdited: entry.model.typed = text
            onAccepted: entry.model.open()
            onVisibleChanged: if (visible) forceActiveFocus()
            // Given back after an attempt, so a refused key can be mended at once.
            onEnabledChanged: if (enabled && visible) forceActiveFocus()
            Component.onCompleted: if (visible) forceActiveFocus()
        }
        Line {
            objectName: "counter"
            visible: entry.typing
            text: (entry.model ? entry.model.typedCount : 0) + " of 35"
            font: Tokens.monospacedDigits(entry.caption)
            color: entry.palette_.ink3
        }
        SymbolLabel {
            objectName: "refusal"
            Layout.fillWidth: true
            visible: entry.phase === RecoverModel.Refused
            text: entry.model ? entry.model.sentence : ""
            symbol: "exclamationmark.triangle.fill"
            color: entry.palette_.signalDanger
            selectable: true
        }
        RowLayout {
            objectName: "working"
            visible: entry.opening
            spacing: Tokens.metrics.spaceSm
            Accessible.role: Accessible.ProgressBar
            Accessible.name: "Opening your drives"
            Spinner { side: 14 }
            Text {
                text: "Opening your drives"
                textFormat: Text.PlainText
                font: entry.callout
                color: entry.palette_.ink2
            }
        }
        Line {
            objectName: "slow"
            visible: entry.opening && entry.model.slow
            text: "Still opening. A big drive can take a minute."
            font: entry.caption
            color: entry.palette_.ink2
        }
        RowLayout {
            visible: entry.typing
            Layout.fillWidth: true
            spacing: Tokens.metrics.spaceSm
            Item { Layout.fillWidth: true }
            KeyButton {
                objectName: "cancel"
                text: "Cancel"
                onClicked: entry.close()
            }
            KeyButton {
                objectName: "openDrives"
                text: "Open my drives"
                prominent: true
                enabled: !!entry.model && entry.model.canOpen
                onClicked: entry.model.open()
            }
        }
    }
}
