import QtQuick
import Pelk.Design
import Pelk.MainWindow

// The drop well's two keys, side by side 8 apart: the prominent "Open in Files", which shows the
// folder through the window's reveal with no item, and "Copy from another drive", which lets the
// person choose files to copy in. A page that places them elsewhere sets its own layout.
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
}
