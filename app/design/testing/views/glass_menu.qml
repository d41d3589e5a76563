import QtQuick
import Pelk.Design

// A menu's glass over a red block in the backdrop: the menu opens at 90, 50 (200 wide, four rows),
// the block spans x 100..180, y 60..140, so the blur shows red under the menu's leading half only.
// Render at 400x200.
Item {
    Environment.glassBackdrop: under
    Item {
        id: under
        anchors.fill: parent
        Rectangle { anchors.fill: parent; color: Environment.palette.bg }
        Rectangle { x: 100; y: 60; width: 80; height: 80; color: "red" }
    }
    ContextMenu {
        x: 90
        y: 50
        entries: [1, 2, 3, 4].map(n => ({ id: "e" + n, title: "", symbol: "", enabled: true, destructive: false,
                                           isDivider: false, shortcut: "", run: function() {} }))
        Component.onCompleted: open()
    }
}
