import QtQuick
import Pelk.Design
import Pelk.MainWindow

// The tray's last row: "Open PELK DRIVE" with the window symbol and the Ctrl+O key cap, a row
// button of radius 10, 8 in from the sides and 8 above the bottom; Ctrl+O opens the main window
// from anywhere in the tray.
Item {
    id: footer
    signal open()
    readonly property alias button: button

    implicitWidth: 440
    implicitHeight: button.implicitHeight + 8

    RowButton {
        id: button
        objectName: "openWindow"
        x: 8
        width: parent.width - 16
        radius: 10
        onClicked: footer.open()
        Accessible.name: "Open PELK DRIVE"
        contentItem: TrayRow {
            title: "Open PELK DRIVE"
            leading: Component {
                Symbol { name: "macwindow"; width: 16; height: 16; color: footer.Environment.palette.ink2 }
            }
            trailing: Component { KeyCap { objectName: "keyCap"; text: KeyboardShortcut.label("Ctrl+O") } }
        }
    }
    Shortcut {
        sequence: "Ctrl+O"
        onActivated: footer.open()
    }
}
