// The links page in a narrow window: every link on the team with long and right-to-left names and
// makers, and a failed read. Draw at 460x900.
import QtQuick
import Pelk.Share
import "ShareScenes.js" as S

Column {
    x: 20
    y: 20
    width: 420
    spacing: 40
    SharePage {
        width: 420
        now: S.now
        model: ({ phase: "ready", drive: null, everyone: true,
                  policy: { external: false, audience: "team", maxDays: 7, requirePassword: true, downloads: true },
                  links: [S.link("a", "live", { item: "A very long name of a final trailer cut that runs on and on.mov", creator: "Alexandria Konstantinopoulou", opens: 3 }),
                          S.link("b", "live", { item: "\u05e1\u05e8\u05d8 \u05d4\u05e4\u05ea\u05d9\u05d7\u05d4 \u05d4\u05e1\u05d5\u05e4\u05d9.mov", creator: "\u05e9\u05e8\u05d4 \u05db\u05d4\u05df" }),
                          S.link("c", "expired", { creator: "You" })] })
    }
    SharePage {
        width: 420
        now: S.now
        model: ({ phase: "failed", sentence: "Couldn\u2019t read the links. Check your connection, then try again.", links: S.links, drive: "Media", everyone: false,
                  policy: { external: true, audience: "anyone", maxDays: null, requirePassword: false, downloads: true } })
    }
}
