import QtQuick
import Pelk.Design
import Pelk.Palette

// The empty query: the folders and files opened last.
PaletteView {
    presented: true
    sections: [
        { title: "Recent folders", items: [
            { row: 0, id: "/run/pelk/a/Renders", name: "Renders", detail: "Studio, a", isFolder: true, badge: "", drive: "Studio" },
            { row: 1, id: "/run/pelk/a/Edit/Reel 7", name: "Reel 7", detail: "Studio, Edit", isFolder: true, badge: "", drive: "Studio" } ] },
        { title: "Recent files", items: [
            { row: 2, id: "/run/pelk/b/Notes/brief.md", name: "brief.md", detail: "Archive, Notes", isFolder: false, badge: "", drive: "Archive" } ] }
    ]
}
