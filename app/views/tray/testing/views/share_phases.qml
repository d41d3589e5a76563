import QtQuick
import Pelk.Design
import Pelk.Tray

// The share tab in four phases side by side, 424 wide as in the tray: a failed read, links not yet
// offered, nine live and three ended links, and the same offline. The link rows are a plain
// stand-in that names each link, since the share links draw their own.
Rectangle {
    id: picture
    width: 4 * 440
    height: 520
    color: Environment.palette.bg

    Component {
        id: standIn
        TrayRow {
            property var link
            signal copy()
            width: 424
            title: link ? link.name : ""
            leading: Component { Symbol { name: "link"; width: 20; height: 20; color: picture.Environment.palette.ink2 } }
            detail: Component { TrayDetailLine { text: "Opened 3 times" } }
        }
    }
    readonly property var links: {
        const lives = ["live", "expired", "live", "live", "turnedOff", "live", "live", "live", "live", "live", "removed", "live"]
        return lives.map(function(life, i) { return { id: "L" + i, life: life, name: "shot_0" + (10 + i) + ".exr" } })
    }

    Row {
        x: 8
        y: 8
        spacing: 16
        TrayShare { width: 424; phase: "failed"; message: "The cloud answered with an error (500)."; row: standIn }
        TrayShare { width: 424; phase: "unavailable"; row: standIn }
        TrayShare { width: 424; phase: "ready"; links: picture.links; row: standIn }
        TrayShare { width: 424; phase: "offline"; links: picture.links; row: standIn }
    }
}
