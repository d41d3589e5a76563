import QtQuick
import QtQuick.Layouts
import Pelk.Design

// The file manager's question to make items online only: the warning mark, its title and body,
// then Cancel and the destructive confirming key at the trailing edge. Return and Escape cancel,
// so a key pressed by habit never frees anything. `answer` gets true for the confirming key and
// false for a cancel.
FluidGlass {
    id: card
    property string title: ""
    property string body: ""
    property string button: ""
    property var answer: function(yes) {}
    readonly property var palette_: Environment.palette

    width: 420
    implicitHeight: column.implicitHeight + 48
    height: implicitHeight
    radius: 12
    focus: true
    Accessible.role: Accessible.AlertMessage
    Accessible.name: title
    Keys.onReturnPressed: card.answer(false)
    Keys.onEnterPressed: card.answer(false)
    Keys.onEscapePressed: card.answer(false)

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: card.width - 48
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Symbol {
                Layout.alignment: Qt.AlignTop
                name: "exclamationmark.triangle.fill"
                font.pixelSize: 28
                color: card.palette_.signalWarning
                Accessible.ignored: true
            }
            Text {
                objectName: "askTitle"
                Layout.fillWidth: true
                text: card.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 6
                elide: Text.ElideRight
                font.family: Tokens.textStyle("title3").family
                font.pixelSize: Tokens.textStyle("title3").pixelSize
                font.weight: Font.Medium
                color: card.palette_.ink
            }
        }
        Text {
            objectName: "askBody"
            Layout.fillWidth: true
            text: card.body
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Tokens.textStyle("body")
            color: card.palette_.ink2
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8
            Item { Layout.fillWidth: true }
            KeyButton {
                objectName: "askCancel"
                text: "Cancel"
                onClicked: card.answer(false)
            }
            KeyButton {
                objectName: "askConfirm"
                text: card.button
                tint: card.palette_.destructiveText
                onClicked: card.answer(true)
            }
        }
    }
}
