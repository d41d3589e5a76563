import QtQuick
import QtQuick.Layouts
import Pelk.Design

// A test sheet over a Safeguards' panel, as the tray's and the main window's sheets will present
// it: for a question its title, its cost line when there is one, for a typed-name question a field
// bound to `typed` under an instruction naming the name, the refusal sentence when there is one,
// and Cancel, the confirming words and the alternate's verb (the default key when there is one);
// for a refusal its sentence and Dismiss. Nothing is drawn when the panel is empty.
Rectangle {
    id: sheet
    required property var safeguards
    readonly property bool asking: safeguards.panelKind === "question"
    readonly property bool refused: safeguards.panelKind === "refused"
    readonly property real inset: 20

    visible: asking || refused
    width: 400
    implicitHeight: content.implicitHeight + 2 * inset
    height: implicitHeight
    radius: 12
    color: Environment.palette.surfaceRaised
    border.color: Environment.palette.edge
    border.width: 1

    ColumnLayout {
        id: content
        x: sheet.inset
        y: sheet.inset
        width: sheet.width - 2 * sheet.inset
        spacing: 10

        Text {
            objectName: "title"
            visible: sheet.asking
            Layout.fillWidth: true
            text: sheet.safeguards.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Environment.palette.ink
            font.family: Tokens.textStyle("body").family
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "cost"
            visible: sheet.asking && text.length > 0
            Layout.fillWidth: true
            text: sheet.safeguards.cost
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Environment.palette.ink2
            font.family: Tokens.textStyle("callout").family
            font.pixelSize: Tokens.textStyle("callout").pixelSize
        }
        Text {
            objectName: "instruction"
            visible: sheet.asking && sheet.safeguards.asksForName
            Layout.fillWidth: true
            text: "Type " + sheet.safeguards.expectedName + " to continue."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Environment.palette.ink2
            font.family: Tokens.textStyle("callout").family
            font.pixelSize: Tokens.textStyle("callout").pixelSize
        }
        Rectangle {
            objectName: "nameField"
            visible: sheet.asking && sheet.safeguards.asksForName
            Layout.fillWidth: true
            implicitHeight: 28
            radius: 6
            color: Environment.palette.quietFill
            border.color: field.activeFocus ? Environment.palette.focusColor : Environment.palette.edgeStrong
            border.width: 1
            TextInput {
                id: field
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                verticalAlignment: TextInput.AlignVCenter
                clip: true
                text: sheet.safeguards.typed
                onTextEdited: sheet.safeguards.typed = text
                color: Environment.palette.ink
                font.family: Tokens.textStyle("body").family
                font.pixelSize: Tokens.textStyle("body").pixelSize
            }
        }
        Text {
            objectName: "refusal"
            visible: sheet.safeguards.refusal.length > 0
            Layout.fillWidth: true
            text: sheet.safeguards.refusal
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Environment.palette.destructiveText
            font.family: Tokens.textStyle("callout").family
            font.pixelSize: Tokens.textStyle("callout").pixelSize
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 6
            spacing: 8
            KeyButton {
                objectName: "cancel"
                visible: sheet.asking
                text: "Cancel"
                onClicked: sheet.safeguards.cancel()
            }
            KeyButton {
                objectName: "confirm"
                visible: sheet.asking
                text: sheet.safeguards.confirmWords
                prominent: sheet.safeguards.alternateVerb.length === 0
                onClicked: sheet.safeguards.confirm(false)
            }
            KeyButton {
                objectName: "alternate"
                visible: sheet.asking && text.length > 0
                text: sheet.safeguards.alternateVerb
                prominent: true
                onClicked: sheet.safeguards.confirm(true)
            }
            KeyButton {
                objectName: "dismiss"
                visible: sheet.refused
                text: "Dismiss"
                prominent: true
                onClicked: sheet.safeguards.cancel()
            }
        }
    }
}
