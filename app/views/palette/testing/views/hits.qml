import QtQuick
import Pelk.Design
import Pelk.Palette

// Hits on two drives, the second row selected and the query marked in the names.
PaletteView {
    presented: true
    query: "shot"
    selection: 1
    sections: [
        { title: "Studio", items: [
            { row: 0, id: "drive-aaaa1111.sock/12", name: "shots", detail: "Folder on Studio", isFolder: true, badge: "", drive: "Studio" },
            { row: 1, id: "drive-aaaa1111.sock/31", name: "Reel 7 shot list.pdf", detail: "Edit, 1.5 MB", isFolder: false, badge: "pinned", drive: "Studio" },
            { row: 2, id: "drive-aaaa1111.sock/44", name: "shot-final.exr", detail: "Renders, 48.2 MB, uploading", isFolder: false, badge: "uploading", drive: "Studio" } ] },
        { title: "Archive", items: [
            { row: 3, id: "drive-bbbb2222.sock/7", name: "Screenshots 2025", detail: "Folder in Stills", isFolder: true, badge: "", drive: "Archive" },
            { row: 4, id: "drive-bbbb2222.sock/9", name: "old shot.mov", detail: "Takes, 2.1 GB", isFolder: false, badge: "cloud", drive: "Archive" } ] }
    ]
}
