import QtQuick
import Pelk.Design
import Pelk.MainWindow

// The drop well's keys, side by side 8 apart: the prominent "Open in Files", which shows the
// folder through the window's reveal with no item, "Copy from another drive", which lets the
// person choose files to copy in, and "Choose a folder…", which lets them choose a folder to copy
// in: the desktop's chooser picks files or a folder, never both at once. A page that places them
// elsewhere sets its own layout.
Row {
    id: buttons
    property WindowActions act: null
    spacing: 8

    Key {
        objectName: "openInFiles"
        symbol: "folder"
        title: "Open in Files"
        prominent: true
        onClicked: if (buttons.act) buttons.act.reveal(undefined)
    }
    Key {
        objectName: "copyFromDrive"
        symbol: "plus.square.on.square"
        title: "Copy from another drive"
        onClicked: if (buttons.act) buttons.act.chooseCopy()
    }
    Key {
        objectName: "copyFolder"
        title: "Choose a folder\u2026"
        onClicked: if (buttons.act) buttons.act.chooseCopyFolder()
    }
}
