import QtQuick
import QtQuick.Layouts
import Pelk.Design

// The updater error's content: the message in bold over its informative text, and OK at the
// trailing edge. `okPressed` is OK's action (Return and Enter press it too).
Rectangle {
    id: panel
    property string message: "Update Error!"
    property string informative: ""
    readonly property real inset: 24
    signal okPressed()

    implicitWidth: 420
    implicitHeight: content.implicitHeight + 2 * inset
    color: Environment.palette.surfaceRaised
    Keys.onReturnPressed: panel.okPressed()
    Keys.onEnterPressed: panel.okPressed()

    ColumnLayout {
        id: content
        x: panel.inset
        y: panel.inset
        width: panel.width - 2 * panel.inset
        spacing: 12

        Wordmark {
            name: Wordmark.Drive
        }
        Text {
            objectName: "message"
            Layout.fillWidth: true
            text: panel.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Environment.palette.ink
            font.family: Tokens.textStyle("body").family
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "informative"
            Layout.fillWidth: true
            visible: text.length > 0
            text: panel.informative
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
            Item { Layout.fillWidth: true }
            KeyButton {
                objectName: "ok"
                text: "OK"
                prominent: true
                onClicked: panel.okPressed()
            }
        }
    }
}
