import QtQuick
import Pelk.Design
import Pelk.MainWindow

// Two item menus side by side for people to look at, over a backdrop with some colour in it: a
// file being downloaded (its state line, a disabled "Make online only…", Play with its Return
// key) and a kept folder; each with one row hovered, as the pointer would leave it.
Item {
    id: root
    Environment.glassBackdrop: backdrop
    Item {
        id: backdrop
        anchors.fill: parent
        Rectangle { anchors.fill: parent; color: Environment.palette.bg }
        Rectangle { x: 300; y: 60; width: 180; height: 180; radius: 90; color: Environment.palette.transferUploading; opacity: 0.5 }
    }
    readonly property var file: MainWindowValues.item({ id: 7, name: "A001_C003_0921 with a long name.mov",
                                                        badge: "downloading", progress: 0.426, size: 2400000000 })
    readonly property var folder: MainWindowValues.item({ id: 9, name: "Dailies", isFolder: true,
                                                          residencyUnknown: false, badge: "pinned" })
    EntryMenu {
        id: fileMenu
        x: 16
        y: 16
        entries: MainWindowValues.itemMenu(root.file, true, false)
        Component.onCompleted: { open(); currentIndex = 1 }
    }
    EntryMenu {
        x: 276
        y: 16
        entries: MainWindowValues.itemMenu(root.folder, false, true)
        Component.onCompleted: { open(); currentIndex = 5 }
    }
}
