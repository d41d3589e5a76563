import QtQuick
import Pelk.Mounting
import "../.."
import "../../../../views/main-window/shell/testing/views"

// The listed shell with the what's-new sheet in its update slot, over `surface` with `menu` open
// and, when given, `pick` as the time being picked.
ListedShell {
    id: shell
    property var surface
    property string menu: "none"
    property var pick: undefined
    StandInOffer { id: standIn; sheet: shell.surface; menu: shell.menu }
    updateSheet: Component {
        WhatsNewOverlay {
            offer: standIn
            image: DriveColours.source("pitch")
            Component.onCompleted: if (shell.pick !== undefined) pick = shell.pick
        }
    }
}
