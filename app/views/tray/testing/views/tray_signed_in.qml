import QtQuick
import Pelk.Tray

// The whole tray signed in, on the Drives tab: the workspace in the header, two drives (one
// mounted, one not) and the recent folders after them; a file among the places is passed over.
MenuContent {
    readonly property date day: new Date(2026, 11, 18, 9, 0)
    content: PreviewContent {
        tab: "drives"
        canSignOut: true
        counts: ({ trash: 7 })
        account: TrayValues.account({ name: "Ada Lovelace", email: "ada@example.org",
                                      workspaces: [{ id: "o1", name: "Studio North", email: "ada@example.org", role: "admin" }] })
        drives: [{ name: "Studio", colour: "pitch", state: "mounted", line: "Mounted" },
                 { name: "Archive", colour: "burntcopper", state: "notMounted", line: "Not mounted" }]
        places: [{ path: "/run/user/1000/pelkDrive/volumes/Studio/Reports", isFolder: true, at: day },
                 { path: "/run/user/1000/pelkDrive/volumes/Studio/Plates/shot_010.exr", isFolder: false, at: day },
                 { path: "/run/user/1000/pelkDrive/volumes/Archive/2025", isFolder: true, at: new Date(2026, 11, 17, 15, 0) }]
    }
}
