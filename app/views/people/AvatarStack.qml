import QtQuick
import QtQuick.Layouts
import Pelk.Design

// Overlapping avatars of the first names shown (28 across, 8 over each other, on the canvas), and
// "+N" in a capsule well for the names beyond; one element read as `label`.
Row {
    id: stack
    property var names: []
    property string more: ""
    property string label: ""
    readonly property var palette_: Environment.palette
    spacing: -8
    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Repeater {
        model: stack.names.length
        Rectangle {
            id: disc
            required property int index
            width: 28
            height: 28
            radius: 14
            color: stack.palette_.bg
            Avatar { anchors.centerIn: parent; name: stack.names[disc.index] || ""; size: 28; Accessible.ignored: true }
        }
    }
    Rectangle {
        visible: stack.more.length > 0
        width: Math.max(28, moreText.implicitWidth + 8)
        height: 28
        radius: 14
        color: stack.palette_.bg
        Well {
            anchors.fill: parent
            radius: Tokens.metrics.capsule
        }
        Text {
            id: moreText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: stack.more
            font: Tokens.textStyle("caption")
            color: stack.palette_.ink2
            Accessible.ignored: true
        }
    }
}
