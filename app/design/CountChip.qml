import QtQuick
import Pelk.Design

// A count in a well: the whole number in decimal (no abbreviation), caption style with digits of
// one width, in ink2, 4 of padding a side, at least 20 by 20; one digit gives a round chip, more
// widen it into a capsule.
Item {
    id: chip
    property var count: 0
    readonly property alias label: label

    // Whole points are whole device pixels at 1x and 2x, so the well's rim stays sharp.
    implicitWidth: Math.max(20, Math.ceil(label.implicitWidth + 8))
    implicitHeight: Math.max(20, Math.ceil(label.implicitHeight))

    Well { anchors.fill: parent; radius: Tokens.metrics.capsule }
    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: String(chip.count)
        font: Tokens.monospacedDigits(Tokens.textStyle("caption"))
        color: chip.Environment.palette.ink2
    }
}
