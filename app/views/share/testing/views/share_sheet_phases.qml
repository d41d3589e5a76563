// The share sheet around the list: a failed read over its links with Try again, offline with no
// links (the form, its copy key and Send disabled), reading, and refused. Draw at 1360x1000.
import QtQuick
import Pelk.Share
import "ShareScenes.js" as S

Grid {
    x: 20
    y: 20
    columns: 2
    spacing: 40
    ShareSheet { now: S.now; fields: S.sheet({ phase: "failed", phaseSentence: "Couldn\u2019t read the links to Trailer final.mov. Nothing changed.", links: S.links.slice(0, 2) }) }
    ShareSheet { now: S.now; fields: S.sheet({ phase: "offline" }) }
    ShareSheet { now: S.now; fields: S.sheet({ phase: "loading" }) }
    ShareSheet { now: S.now; fields: S.sheet({ phase: "denied", phaseSentence: "Your team turned off links for you. An Admin can turn them back on." }) }
}
