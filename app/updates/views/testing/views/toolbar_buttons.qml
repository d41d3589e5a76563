import QtQuick
import Pelk.Design
import "../.."
import "Surfaces.js" as S

// The compact update key in each state, side by side: on offer, an unarmed wait (drawn as on
// offer), armed, downloading before its length is known and at 42 %, installing, and none (which
// draws nothing). No window places it. Render at 800x64.
Rectangle {
    width: 800
    height: 64
    color: Environment.palette.bg
    Row {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        UpdateToolbarButton { surface: S.surface("available") }
        UpdateToolbarButton { surface: S.surface("waiting") }
        UpdateToolbarButton { surface: S.surface("waiting", { armed: true }) }
        UpdateToolbarButton { surface: S.surface("downloading") }
        UpdateToolbarButton { surface: S.surface("downloading", { hasFraction: true, fraction: 0.42, percent: 42 }) }
        UpdateToolbarButton { surface: S.surface("installing") }
        UpdateToolbarButton { surface: ({ kind: "none" }) }
    }
}
