import QtQuick
import QtQuick.Layouts
import Pelk.Design

// An alert of the move offer: the product's mark, the title, the informative text, and the buttons
// in a row at the trailing edge, the first (the default, prominent) last in reading order as the
// desktop's dialogs place it. `alert` has title, message, buttons and press(index).
Rectangle {
    id: panel
    required property var alert
    readonly property real inset: 24

    implicitWidth: 440
    implicitHeight: content.implicitHeight + 2 * inset
    color: Environment.palette.surfaceRaised

    ColumnLayout {
        id: content
        x: panel.inset
        y: panel.inset
        width: panel.width - 2 * panel.inset
        spacing: 12

        Wordmark {
            objectName: "mark"
            name: Wordmark.Drive
        }
        Text {
            objectName: "title"
            Layout.fillWidth: true
            text: panel.alert.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Environment.palette.ink
            font.family: Tokens.textStyle("body").family
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "message"
            Layout.fillWidth: true
            text: panel.alert.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            lineHeight: 1.15
            color: Environment.palette.ink2
            font.family: Tokens.textStyle("callout").family
            font.pixelSize: Tokens.textStyle("callout").pixelSize
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8
            Item { Layout.fillWidth: true }
            Repeater {
                // Reading order: the other buttons, then the default one at the trailing edge.
                model: panel.alert.buttons.length
                KeyButton {
                    required property int index
                    readonly property int button: (index + 1) % panel.alert.buttons.length
                    objectName: "button" + button
                    text: panel.alert.buttons[button]
                    prominent: button === 0
                    onClicked: panel.alert.press(button)
                }
            }
        }
    }
}
