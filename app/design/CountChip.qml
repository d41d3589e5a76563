import QtQuick
import Pelk.Design

// A count in a well: the whole number in decimal (no abbreviation), caption style in ink2, 4 of
// padding a side, at least 20 by 20; one digit gives a round chip, more widen it into a capsule.
Item {
    id: chip
    property var count: 0
    readonly property alias label: label

    implicitWidth: Math.max(20, label.implicitWidth + 8)
    implicitHeight: Math.max(20, label.implicitHeight)

    Well { anchors.fill: parent; radius: Tokens.metrics.capsule }
    Text {
        id: label
        anchors.centerIn: parent
        text: String(chip.count)
        font: Tokens.textStyle("caption")
        color: chip.Environment.palette.ink2
    }
}
