import QtQuick
import Pelk.Design
import Pelk.Tray

// A transfer's progress as a whole percentage (floored: 99.9 % reads 99%), in the callout style
// with digits of one width, ink2, right-aligned in at least 40 so a column of them lines up.
Text {
    id: percent
    property real fraction: 0
    text: TrayValues.percentText(fraction)
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignRight
    font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
    color: Environment.palette.ink2
    width: Math.max(40, implicitWidth)
}
