import QtQuick
import Pelk.Design
import Pelk.MainWindow
import "listed/listed.js" as Listed

// The player page without a player, for each reason a clip cannot play here, over the clips of a
// drive the built daemon served (listed/): the clip another device is still uploading (on a mounted
// drive), the clip in the cloud with its download key, the same while it downloads, and the clip
// kept offline on a drive that is not mounted, each on the pitch the window's backdrop lays under
// the player. Render at 1280x800.
Rectangle {
    id: cards
    width: 1280
    height: 800
    color: Environment.palette.drivePitch
    readonly property var cloud: Listed.items.filter(function(f) { return f.name === "A002_C014_0412.mov" })[0]
    readonly property var kept: Listed.items.filter(function(f) { return f.name === "A001_C002_0412.mov" })[0]
    function clipOf(fields, badge, extra) {
        return MainWindowValues.item(Object.assign({}, fields, { badge: badge }, extra || {}))
    }

    Grid {
        columns: 2
        Cinema {
            width: 640; height: 400
            item: cards.clipOf(cards.cloud, "remoteUpload", { uploadingFrom: "Ana’s studio", progress: 0.42 })
            folder: Listed.drive.name
            mounted: true
        }
        Cinema {
            width: 640; height: 400
            item: cards.clipOf(cards.cloud, cards.cloud.badge)
            folder: Listed.drive.name
            mounted: true
        }
        Cinema {
            width: 640; height: 400
            item: cards.clipOf(cards.cloud, "downloading", { progress: 0.3 })
            folder: Listed.drive.name
            mounted: true
        }
        Cinema {
            width: 640; height: 400
            item: cards.clipOf(cards.kept, cards.kept.badge)
            folder: Listed.drive.name
            mounted: false
        }
    }
}
