import QtQuick
import QtQuick.Templates as T
import Pelk.Design

// The tray's scroll bar: laid over the content, shown only while the content is longer than its
// view (as needed), a 6-wide capsule in ink at 30 % that widens to 8 under the pointer. No
// desktop preference turns it into a gutter.
T.ScrollBar {
    id: bar
    policy: T.ScrollBar.AsNeeded
    padding: 2
    minimumSize: 0.1
    implicitWidth: 12
    readonly property color ink: Environment.palette.ink
    contentItem: Rectangle {
        implicitWidth: bar.hovered || bar.pressed ? 8 : 6
        radius: width / 2
        color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, bar.pressed ? 0.45 : 0.3)
        opacity: bar.policy === T.ScrollBar.AlwaysOn || (bar.active && bar.size < 1) ? 1 : 0
        Behavior on opacity {
            enabled: !bar.Environment.reduceMotion
            NumberAnimation { duration: Tokens.duration("settle"); easing: Tokens.easing("settle") }
        }
    }
}
