import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Testing

// Posters for people to look at: a list row's 64 × 36 and a wide 240 × 135 frame, each with a
// still of 3 : 2 letterboxed and cropped, a 16 : 9 clip, an upright still letterboxed, then the
// glyph tile of every kind, and the same kinds on the quiet field.
Item {
    id: root
    implicitWidth: 900
    implicitHeight: 560
    readonly property bool ready: {
        for (let i = 0; i < pictured.count; ++i) {
            const p = pictured.itemAt(i)
            if (!p || !p.small.read || !p.large.read) return false
        }
        return true
    }

    StandInPreviews {
        id: previews
        source: "/mnt/Cuts/Day 1"
        pictures: ({ "A001.jpg": Qt.size(3000, 2000), "A002.mov": Qt.size(1600, 900), "A003.jpg": Qt.size(1080, 1920) })
    }
    ViewEnvironment.previews: previews

    function item(id, name, badge, folder) {
        return MainWindowValues.item({ id: id, name: name, badge: badge, isFolder: !!folder, residencyUnknown: false })
    }
    readonly property var shots: [
        { item: item(1, "A001.jpg", "pinned"), letterbox: true, caption: "3 : 2, letterbox" },
        { item: item(1, "A001.jpg", "pinned"), letterbox: false, caption: "3 : 2, cropped" },
        { item: item(2, "A002.mov", "cached"), letterbox: true, caption: "16 : 9" },
        { item: item(3, "A003.jpg", "uploading"), letterbox: true, caption: "upright, letterbox" },
        { item: item(4, "A004.mov", "cloud"), letterbox: true, caption: "online only" },
    ]
    readonly property var kinds: [
        item(10, "Day 2", "pinned", true), item(11, "B.mov", "cloud"), item(12, "B.jpg", "cloud"),
        item(13, "mix.wav", "pinned"), item(14, "cut.prproj", "pinned"), item(15, "edit.fcpxml", "pinned"),
        item(16, "budget.xlsx", "pinned"), item(17, "script.pdf", "pinned"), item(18, "notes", "pinned"),
    ]

    Column {
        x: 24
        y: 24
        spacing: 20
        Row {
            spacing: 24
            Repeater {
                id: pictured
                model: root.shots
                delegate: Column {
                    property alias small: small
                    property alias large: large
                    spacing: 8
                    Poster { id: small; width: 64; height: 36; radius: 6; item: modelData.item; letterbox: modelData.letterbox }
                    Poster { id: large; width: 150; height: 84; radius: 10; item: modelData.item; letterbox: modelData.letterbox }
                    Text {
                        text: modelData.caption
                        font: Tokens.textStyle("caption")
                        color: root.Environment.palette.ink3
                    }
                }
            }
        }
        Repeater {
            model: [false, true]
            delegate: Row {
                readonly property bool quiet: modelData
                spacing: 12
                Repeater {
                    model: root.kinds
                    delegate: Column {
                        spacing: 6
                        Poster { width: 84; height: 84; radius: 10; item: modelData; quiet: parent.parent.quiet }
                        Text {
                            width: 84
                            horizontalAlignment: Text.AlignHCenter
                            text: modelData.kind
                            font: Tokens.textStyle("caption")
                            color: root.Environment.palette.ink3
                        }
                    }
                }
            }
        }
    }
}
