import QtQuick
import QtQuick.Layouts
import Pelk.Design

// The tray's face of the safeguards: the open question (its title, its cost, for the gravest
// actions a field to type the name in, the safeguards' refusal of a wrong answer, and Cancel, the
// go button and the alternate, which takes Return), or a refusal with Dismiss. An amber wash at
// 0.1 on a rounded rectangle of 12, 12 of padding. Nothing open: it takes no space.
Item {
    id: gate
    required property var safeguards
    readonly property string kind: safeguards ? safeguards.panelKind : ""
    readonly property bool asking: kind === "question"
    readonly property bool refused: kind === "refused"
    readonly property bool hasAlternate: asking && safeguards.alternateVerb.length > 0
    readonly property alias wash: wash
    readonly property alias content: content

    visible: asking || refused
    implicitWidth: 424
    implicitHeight: visible ? content.implicitHeight + 24 : 0
    height: implicitHeight

    Rectangle {
        id: wash
        objectName: "wash"
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(gate.Environment.palette.signalWarning.r, gate.Environment.palette.signalWarning.g,
                       gate.Environment.palette.signalWarning.b, 0.1)
    }

    // Return answers with the alternate wherever focus is in the window.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: gate.hasAlternate && gate.visible
        onActivated: gate.safeguards.confirm(true)
    }

    ColumnLayout {
        id: content
        x: 12
        y: 12
        width: gate.width - 24
        spacing: 12

        Text {
            objectName: "refusalSentence"
            visible: gate.refused
            Layout.fillWidth: true
            text: gate.refused ? gate.safeguards.refusal : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Tokens.textStyle("caption")
            color: gate.Environment.palette.signalWarning
        }
        RowLayout {
            visible: gate.refused
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            KeyButton {
                objectName: "dismiss"
                text: "Dismiss"
                onClicked: gate.safeguards.cancel()
            }
        }

        Text {
            objectName: "title"
            visible: gate.asking
            Layout.fillWidth: true
            text: gate.asking ? gate.safeguards.title : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Tokens.textStyle("headline")
            color: gate.Environment.palette.ink
        }
        Text {
            objectName: "cost"
            visible: gate.asking && text.length > 0
            Layout.fillWidth: true
            text: gate.asking ? gate.safeguards.cost : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Tokens.textStyle("caption")
            color: gate.Environment.palette.ink
        }
        Text {
            objectName: "instruction"
            visible: gate.asking && gate.safeguards.asksForName
            Layout.fillWidth: true
            text: "Type " + gate.safeguards.expectedName + " to confirm."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Tokens.textStyle("caption")
            color: gate.Environment.palette.ink2
        }
        Rectangle {
            objectName: "nameField"
            visible: gate.asking && gate.safeguards.asksForName
            Layout.fillWidth: true
            implicitHeight: 24
            radius: 6
            color: gate.Environment.palette.bg
            border.color: gate.Environment.palette.edgeStrong
            border.width: 1
            TextInput {
                id: field
                objectName: "field"
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                verticalAlignment: TextInput.AlignVCenter
                clip: true
                text: gate.safeguards.typed
                onTextEdited: gate.safeguards.typed = text
                color: gate.Environment.palette.ink
                font: Tokens.textStyle("body")
                Text {
                    objectName: "placeholder"
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    visible: field.text.length === 0
                    text: gate.safeguards.expectedName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: field.font
                    color: gate.Environment.palette.ink3
                }
            }
        }
        Text {
            objectName: "refusal"
            visible: gate.asking && gate.safeguards.refusal.length > 0
            Layout.fillWidth: true
            text: gate.asking ? gate.safeguards.refusal : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Tokens.textStyle("caption")
            color: gate.Environment.palette.signalWarning
        }
        RowLayout {
            visible: gate.asking
            Layout.fillWidth: true
            KeyButton {
                objectName: "cancel"
                text: "Cancel"
                onClicked: gate.safeguards.cancel()
            }
            Item { Layout.fillWidth: true }
            KeyButton {
                objectName: "go"
                text: gate.asking ? gate.safeguards.confirmWords : ""
                onClicked: gate.safeguards.confirm(false)
            }
            KeyButton {
                objectName: "alternate"
                visible: gate.hasAlternate
                text: gate.asking ? gate.safeguards.alternateVerb : ""
                onClicked: gate.safeguards.confirm(true)
            }
        }
    }
}
