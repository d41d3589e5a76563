import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Columns
import "listed/listed.js" as Listed

// The window's top bars over the listed drive (listed/, written by pelk-listed-drive), for people
// to look at. The window bar signed out at the drive's top folder, signed in (Ana of Acme, as the
// account's stand-in session) three deep with the list open and the menu open, on the drive's
// trash page, on the Team place, shared by Atlas, with a trail too long for its width, and eight deep
// in two widths. The view bar outside a folder, over the listed items (their automatic view,
// columns with the density switch, the player, the inspector shown), over the folder Sound, which
// is empty, and over Dailies. Render at 980x860.
Rectangle {
    id: root
    width: 980
    height: 860
    color: Environment.palette.bg

    readonly property var studio: ({ id: "listed", name: Listed.drive.name })
    readonly property var sharedStudio: ({ id: "listed", name: Listed.drive.name, sharedBy: "Atlas" })
    readonly property var acme: ({ id: "org-acme", name: "Acme", email: "ana@example.test", role: "owner" })
    readonly property var folders: Listed.items.filter(i => i.isFolder)
    readonly property var dailies: folders.filter(i => i.name === "Dailies")[0]
    // Dailies is the listing's; the two folders under it stand in for a deeper trail.
    readonly property var threeDeep: [{ id: dailies.id, name: dailies.name }, { id: 90, name: "Day 2" },
                                      { id: 91, name: "Camera A" }]
    readonly property var eightDeep: [1, 2, 3, 4, 5, 6, 7, 8].map(i => ({ id: i, name: "Level " + i }))
    readonly property var items: Listed.items.map(fields => MainWindowValues.item(fields))
    readonly property var dailiesItems: [MainWindowValues.item({ id: 3, name: "A003_C001.mov", size: 4, badge: "pinned" })]
    function page(items, picked) { return { drive: root.studio, items: items, picked: picked || "" } }

    component Caption: Text {
        width: 220
        height: 32
        verticalAlignment: Text.AlignVCenter
        font: Tokens.textStyle("caption")
        color: root.Environment.palette.ink3
    }
    component Density: ColumnDensityToggle { density: ColumnDensity {} }

    Column {
        x: 24
        y: 20
        spacing: 10

        Row { spacing: 12; Caption { text: "Signed out, top folder" }
            WindowBar { width: 700; page: ({ drive: root.studio, trail: [] }) } }
        Row { spacing: 12; Caption { text: "Three deep, list and menu open" }
            WindowBar { width: 700; workspace: root.acme; open: true; menuOpen: true
                        page: ({ drive: root.studio, trail: root.threeDeep }) } }
        Row { spacing: 12; Caption { text: "The drive's trash" }
            WindowBar { width: 700; workspace: root.acme; drivePlace: "Trash"
                        page: ({ drive: root.studio, trail: root.threeDeep }) } }
        Row { spacing: 12; Caption { text: "Team" }
            WindowBar { width: 700; workspace: root.acme; place: "Team"; page: ({ drive: root.studio, trail: [] }) } }
        Row { spacing: 12; Caption { text: "Shared by Atlas" }
            WindowBar { width: 700; workspace: ({ id: "o2", name: "Atlas", email: "ana@example.test", role: "guest" })
                        page: ({ drive: root.sharedStudio, trail: [root.threeDeep[0]] }) } }
        Row { spacing: 12; Caption { text: "A long trail in 520" }
            WindowBar { width: 520; workspace: root.acme
                        page: ({ drive: root.studio, trail: [{ id: 1, name: "Dailies from the second unit" },
                                                             { id: 2, name: "Everything the B camera shot" },
                                                             { id: 3, name: "Takes the director circled" }] }) } }
        Row { spacing: 12; Caption { text: "Eight deep in 620" }
            WindowBar { width: 620; workspace: root.acme
                        page: ({ drive: root.studio, trail: root.eightDeep }) } }
        Row { spacing: 12; Caption { text: "Eight deep in 420" }
            WindowBar { width: 420; workspace: root.acme
                        page: ({ drive: root.studio, trail: root.eightDeep }) } }

        Item { width: 1; height: 8 }

        Row { spacing: 12; Caption { text: "Not a folder" }
            ViewBar { browsing: false; page: root.page(root.items) } }
        Row { spacing: 12; Caption { text: "Top folder, automatic" }
            ViewBar { browsing: true; page: root.page(root.items); densitySwitch: Component { Density {} } } }
        Row { spacing: 12; Caption { text: "Columns picked" }
            ViewBar { browsing: true; page: root.page(root.items, "columns"); densitySwitch: Component { Density {} } } }
        Row { spacing: 12; Caption { text: "The player, details shown" }
            ViewBar { browsing: true; cinema: true; inspector: true; page: root.page(root.items, "list") } }
        Row { spacing: 12; Caption { text: "Sound, empty" }
            ViewBar { browsing: true; page: root.page([]) } }
        Row { spacing: 12; Caption { text: "Dailies, list picked, hovered" }
            ViewBar { browsing: true; page: root.page(root.dailiesItems, "list"); Environment.interactionShown: Environment.Hover } }
    }
}
