import QtQuick
import Pelk.Design

// The focus ring laid over a control: the control's rounded shape grown by 4 on every side and
// stroked 2 wide inside that edge, so it covers the band 2 to 4 outside the control and leaves a
// 2 gap. It is always in the tree; `on` only shows it, at once (never animated), and it takes no
// pointer hits. `radius` is the control's own corner radius (a circle's is half its side).
Item {
    id: ring
    property bool on: false
    property real radius: 0

    anchors.fill: parent
    anchors.margins: -(Tokens.metrics.focusOffset + Tokens.metrics.focusWidth)
    enabled: false

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: ring.radius + Tokens.metrics.focusOffset + Tokens.metrics.focusWidth
        border.width: Tokens.metrics.focusWidth
        border.color: Environment.palette.focusColor
        opacity: ring.on ? 1 : 0
    }
}
