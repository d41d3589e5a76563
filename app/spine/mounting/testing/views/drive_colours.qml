import QtQuick
import Pelk.Design
import Pelk.Mounting

// The 32 drive colours as the views show them beside a drive's name: 64-point images in rows of
// eight, each named below, then the marks at 16, 24 and 32 points, and a name outside the palette
// (nothing is drawn for it).
Column {
    x: 12
    y: 12
    spacing: 10
    Grid {
        columns: 8
        spacing: 10
        Repeater {
            model: ["pitch", "obsidian", "graphite", "midnight", "forest", "umber", "petrol", "celadon",
                    "burgundy", "sage", "ash", "olive", "bronze", "slate", "pewter", "denim",
                    "emerald", "azurite", "carmine", "burntcopper", "clay", "cobalt", "sky", "babygreen",
                    "sand", "lightpink", "babyblue", "ember", "ochre", "terracotta", "chalk", "black"]
            Column {
                spacing: 2
                DriveColourMark { colour: modelData }
                Text {
                    width: 64
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData
                    font.pixelSize: 10
                    color: Environment.palette.ink2
                    elide: Text.ElideRight
                }
            }
        }
    }
    Row {
        spacing: 10
        DriveColourMark { colour: "cobalt"; size: 16 }
        DriveColourMark { colour: "cobalt"; size: 24 }
        DriveColourMark { colour: "cobalt"; size: 32 }
        DriveColourMark { colour: "Burnt-Copper"; size: 32 }
        DriveColourMark { colour: "turquoise"; size: 32 }
    }
}
