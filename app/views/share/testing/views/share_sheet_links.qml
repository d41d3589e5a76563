// The share sheet's list of links in every life under a strict team: on the left the live one's
// editor open, on the right the turned-off one under its inline question; the new-link row under
// each list. Draw at 1360x760.
import QtQuick
import Pelk.Share
import "ShareScenes.js" as S

Item {
    readonly property var policy: ({ external: false, audience: "team", maxDays: 1, requirePassword: true, downloads: false })
    ShareSheet {
        x: 20
        y: 20
        now: S.now
        fields: S.sheet({ phase: "ready", links: S.links, editing: "l1", policy: parent.policy })
    }
    ShareSheet {
        x: 700
        y: 20
        now: S.now
        fields: S.sheet({ phase: "ready", links: S.links, confirmOff: "l1", policy: parent.policy })
    }
}
