import QtQuick
import Pelk.Design
import Pelk.Palette

// A drive out of reach: the offline sentence above the hits, an online-only file needing internet.
PaletteView {
    presented: true
    query: "plate"
    note: "You\u2019re offline. Files on this device open. Files in the cloud need internet."
    sections: [
        { title: "Studio", items: [
            { row: 0, id: "drive-aaaa1111.sock/5", name: "plate_v2.dpx", detail: "Needs internet to open", isFolder: false, badge: "cloud", drive: "Studio" },
            { row: 1, id: "drive-aaaa1111.sock/6", name: "plate_v1.dpx", detail: "Plates, 12 MB", isFolder: false, badge: "pinned", drive: "Studio" } ] }
    ]
}
