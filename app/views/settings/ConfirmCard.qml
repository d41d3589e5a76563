import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings

// The card of one question: its title, what will happen, who it touches, who is told and how to
// undo it, its warnings, the field to type the name in when the question has a `typeName`, and the
// buttons at the trailing edge: cancel (also Escape), the alternate when there is one, and the
// confirming one (the busy text, disabled, while `busy` is a text; disabled too until the typed
// name passes). `typed` is what the field shows; each edit is handed to `typedEdited` for the owner
// to keep. `answer` gets "verb", "alternate" or "cancel". It floats on the design system's glass.
FluidGlass {
    id: card
    property var confirm: ({})
    property var busy: undefined
    property var answer: function(choice) {}
    property string typed: ""
    signal typedEdited(string text)
    readonly property var palette_: Environment.palette
    readonly property bool isBusy: typeof busy === "string"
    readonly property bool asksName: typeof confirm.typeName === "string"
    readonly property bool namePasses: ConfirmCheck.passes(confirm.typeName, typed)
    readonly property string namePrompt: ConfirmCheck.prompt(confirm.typeName)

    width: 480
    implicitHeight: column.implicitHeight + 48
    height: implicitHeight
    radius: 12
    Accessible.role: Accessible.Dialog
    Accessible.name: confirm.title || ""
    // A plain Text is not read out on its own, so the body (what the action costs) is the dialog's
    // description, which a screen reader reads after its name.
    Accessible.description: confirm.body || ""

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: card.width - 48
        spacing: 12
        Text {
            objectName: "confirmTitle"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: card.confirm.title || ""
            wrapMode: Text.Wrap
            font.family: Tokens.textStyle("title3").family
            font.pixelSize: Tokens.textStyle("title3").pixelSize
            font.weight: Font.Medium
            color: card.palette_.ink
        }
        Text {
            objectName: "confirmBody"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: card.confirm.body || ""
            wrapMode: Text.Wrap
            font: Tokens.textStyle("body")
            color: card.palette_.ink2
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            visible: !!(card.confirm.who || card.confirm.notified || card.confirm.undo)
            Repeater {
                model: [["person", card.confirm.who], ["info.circle", card.confirm.notified],
                        ["arrow.uturn.backward", card.confirm.undo]].filter(function(l) { return !!l[1] })
                RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 8
                    Symbol {
                        Layout.alignment: Qt.AlignTop
                        name: modelData[0]
                        font: Tokens.textStyle("callout")
                        color: card.palette_.ink3
                        Accessible.ignored: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: modelData[1]
                        wrapMode: Text.Wrap
                        font: Tokens.textStyle("callout")
                        color: card.palette_.ink2
                    }
                }
            }
        }
        Repeater {
            model: card.confirm.extra || []
            NoticeLine {
                required property string modelData
                Layout.fillWidth: true
                text: modelData
                tone: "warning"
            }
        }
        ColumnLayout {
            objectName: "confirmName"
            visible: card.asksName
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "confirmNamePrompt"
                Layout.fillWidth: true
                text: card.namePrompt
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Tokens.textStyle("callout")
                color: card.palette_.ink3
                Accessible.ignored: true
            }
            RoundedField {
                objectName: "confirmNameField"
                Layout.fillWidth: true
                text: card.typed
                placeholderText: card.asksName ? card.confirm.typeName : ""
                Accessible.name: card.namePrompt
                onTextEdited: card.typedEdited(text)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8
            Item { Layout.fillWidth: true }
            KeyButton {
                objectName: "confirmCancel"
                text: card.confirm.cancel || "Cancel"
                onClicked: card.answer("cancel")
            }
            KeyButton {
                objectName: "confirmAlternate"
                visible: !!card.confirm.alternate
                text: card.confirm.alternate || ""
                prominent: true
                onClicked: card.answer("alternate")
            }
            KeyButton {
                objectName: "confirmVerb"
                text: card.isBusy ? card.busy : (card.confirm.verb || "")
                prominent: !card.confirm.destructive && !card.isBusy
                tint: card.confirm.destructive || card.isBusy ? card.palette_.destructiveText : undefined
                enabled: !card.isBusy && card.namePasses
                onClicked: card.answer("verb")
            }
        }
    }
}
