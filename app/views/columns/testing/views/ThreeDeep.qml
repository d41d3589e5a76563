import QtQuick
import Pelk.Design
import Pelk.Columns

// Three folders deep with a clip selected in the current folder: the row scrolled so the last
// columns and the preview stand at the leading edge, the first column faded at the edge once it
// is scrolled off. browser.qml and browser_compact.qml show it roomy and compact.
Rectangle {
    property bool compact: false
    implicitWidth: 1200
    implicitHeight: 560
    color: Environment.palette.bg
    ColumnBrowserModel {
        id: model
        Component.onCompleted: {
            show({
                drive: "Work",
                trail: [{ id: 3, name: "Dailies" }, { id: 9, name: "Day 1 — the long walk along the river to the old mill" }],
                columns: [
                    { id: 0, name: "Work", items: [{ id: 3, name: "Dailies", isFolder: true }, { id: 4, name: "Budget 2027.xlsx", badge: "pinned", size: 48000 },
                                                   { id: 5, name: "Edit", isFolder: true }, { id: 6, name: "notes.txt", badge: "cached" }] },
                    { id: 3, name: "Dailies", items: [{ id: 9, name: "Day 1 — the long walk along the river to the old mill", isFolder: true },
                                                      { id: 10, name: "Day 2", isFolder: true }, { id: 11, name: "Day 10", isFolder: true }] }
                ],
                items: [{ id: 20, name: "A001_C010.mov", size: 1500000, badge: "cloud", modified: new Date(2026, 2, 2, 15, 7) },
                        { id: 21, name: "A001_C002.mov", badge: "downloading", progress: 0.4 },
                        { id: 22, name: "Sound", isFolder: true },
                        { id: 23, name: "Take notes.pdf", badge: "pinned", openBy: "Grace Hopper" },
                        { id: 24, name: "cover.png", badge: "cached" }],
                verbs: true
            })
            selection = 20
        }
    }
    ColumnBrowser {
        anchors.fill: parent
        anchors.margins: 12
        model: model
        compact: parent.compact
        reduceMotion: true
    }
}
