import QtQuick
import Pelk.Design
import Pelk.Palette

// A search under way: the spinner beside the field, the previous hits still shown.
PaletteView {
    presented: true
    query: "plat"
    searching: true
    sections: [
        { title: "Studio", items: [
            { row: 0, id: "drive-aaaa1111.sock/6", name: "plate_v1.dpx", detail: "Plates, 12 MB", isFolder: false, badge: "pinned", drive: "Studio" } ] }
    ]
}
