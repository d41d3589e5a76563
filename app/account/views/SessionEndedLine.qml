import QtQuick
import QtQuick.Layouts
import Pelk.Design

// The warning a view shows when the session of this signed-in device has ended: the filled warning
// sign in the danger colour before the sentence, in caption size, and "Sign in again", small and
// tinted with the danger colour, which emits signIn for the view to run its own sign-in.
ColumnLayout {
    id: line
    signal signIn()

    readonly property var palette_: Environment.palette

    spacing: 8

    SymbolLabel {
        objectName: "sentence"
        Layout.fillWidth: true
        symbol: "exclamationmark.triangle.fill"
        symbolColor: line.palette_.signalDanger
        color: line.palette_.ink
        spacing: 8
        font: Tokens.textStyle("caption")
        text: "Your sign-in on this device ended. Your files weren't touched, and anything not uploaded yet stays safe here until you sign in again."
    }
    KeyButton {
        objectName: "signInAgain"
        small: true
        tint: line.palette_.signalDanger
        text: "Sign in again"
        onClicked: line.signIn()
    }
}
