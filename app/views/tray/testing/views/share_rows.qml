import QtQuick
import Pelk.Design
import Pelk.Tray
import "../../../share/testing/views/ShareScenes.js" as S

// The share tab's own link rows inside the tray's 424-wide tab: ready with live links (one open
// by someone now, one with a long right-to-left name), the same offline, and under them, rows of a
// turned-off and an expired link as the row draws them. Draw at 900x420.
Rectangle {
    id: picture
    width: 900
    height: 420
    color: Environment.palette.bg

    readonly property var links: [
        S.link("a", "live", { people: [S.ana], opens: 4, downloads: 1, lastOpened: S.now - S.day, openNow: "Ana Ortiz" }),
        S.link("b", "live", { item: "\u05d8\u05e8\u05d9\u05d9\u05dc\u05e8 \u05d0\u05d7\u05e8\u05d5\u05df \u05e9\u05dc \u05d4\u05e1\u05e8\u05d8 \u05d4\u05d0\u05e8\u05d5\u05da \u05de\u05d0\u05d5\u05d3.mov", opens: 1, lastOpened: S.now - 3600000 }),
        S.link("c", "turnedOff", { item: "Poster.png", kind: "still", opens: 2 }),
        S.link("d", "expired", { item: "Stems", kind: "folder" })
    ]
    Component {
        id: shareRow
        TrayShareRow { now: S.now }
    }
    Row {
        x: 8
        y: 8
        spacing: 32
        TrayShare { width: 424; phase: "ready"; links: picture.links; row: shareRow }
        TrayShare { width: 424; phase: "offline"; links: picture.links; row: shareRow }
    }
    Column {
        x: 8
        y: 260
        spacing: 4
        TrayShareRow { width: 424; now: S.now; link: picture.links[2] }
        TrayShareRow { width: 424; now: S.now; link: picture.links[3] }
    }
}
