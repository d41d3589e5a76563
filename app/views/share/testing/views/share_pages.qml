// The links page not in this version, ready with every link on the team (live and ended, the
// maker beside each), and offline with no links on the drive. Draw at 760x1320.
import QtQuick
import Pelk.Share
import "ShareScenes.js" as S

Column {
    x: 20
    y: 20
    width: 720
    spacing: 40
    SharePage { width: 720; now: S.now; model: ({ phase: "unavailable", links: [], drive: "Media", everyone: false,
                                                 policy: { external: true, audience: "anyone", maxDays: null, requirePassword: false, downloads: true } }) }
    SharePage { width: 720; now: S.now; model: ({ phase: "ready", links: S.links.concat([S.link("l5", "live", { creator: "Ana Ortiz", opens: 1, item: "Poster \u05e9\u05dc\u05d5\u05dd.png", kind: "still" })]),
                                                 drive: "Media", everyone: true,
                                                 policy: { external: true, audience: "anyone", maxDays: 30, requirePassword: false, downloads: false } }) }
    SharePage { width: 720; now: S.now; model: ({ phase: "offline", links: [], drive: "Media", everyone: false,
                                                 policy: { external: true, audience: "anyone", maxDays: null, requirePassword: false, downloads: true } }) }
}
