import QtQuick
import Pelk.Design

// The warning a view shows when the session of this signed-in device has ended: the filled warning
// sign in the danger colour before the sentence, in caption size, and under it, 8 apart, "Sign in
// again", small and tinted with the danger colour, which emits signIn for the view to run its own
// sign-in. The key follows the sentence's height at the width the line is given, so it stays under
// the sentence however it wraps (a column layout kept it where the sentence's first, narrower
// wrapping left it, over whatever came next).
Item {
    id: line
    signal signIn()

    readonly property var palette_: Environment.palette

    implicitWidth: Math.max(sentence.implicitWidth, key.implicitWidth)
    implicitHeight: key.y + key.height

    SymbolLabel {
        id: sentence
        objectName: "sentence"
        width: line.width
        height: implicitHeight
        symbol: "exclamationmark.triangle.fill"
        symbolColor: line.palette_.signalDanger
        color: line.palette_.ink
        spacing: 8
        font: Tokens.textStyle("caption")
        text: "Your sign-in on this device ended. Your files weren't touched, and anything not uploaded yet stays safe here until you sign in again."
    }
    KeyButton {
        id: key
        objectName: "signInAgain"
        y: sentence.height + 8
        width: implicitWidth
        height: implicitHeight
        small: true
        tint: line.palette_.signalDanger
        text: "Sign in again"
        onClicked: line.signIn()
    }
}
