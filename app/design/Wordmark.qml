import QtQuick
import Pelk.Design

// The product's wordmark: "PELK" or "PELK DRIVE" in ink on one line. Display: the display font
// set thin, spaced 0.18 x 40 with as much leading padding; title: the title font set light, spaced
// 0.18 x 16, no padding.
Text {
    id: mark
    enum Name { Pelk, Drive }
    enum Size { Display, Title }
    property int name: Wordmark.Pelk
    property int size: Wordmark.Title
    readonly property real spacing: size === Wordmark.Display ? 0.18 * 40 : 0.18 * 16

    text: name === Wordmark.Drive ? "PELK DRIVE" : "PELK"
    textFormat: Text.PlainText
    readonly property font token: Tokens.font(size === Wordmark.Display ? "display" : "title")
    font.family: token.family
    font.pixelSize: token.pixelSize
    font.weight: size === Wordmark.Display ? Font.Thin : Font.Light
    font.letterSpacing: spacing
    leftPadding: size === Wordmark.Display ? spacing : 0
    color: mark.Environment.palette.ink
    Accessible.name: text
}
