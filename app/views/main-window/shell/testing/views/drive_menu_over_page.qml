import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing

// The drive's menu open over a page painted red under the menu's leading half and blue from its
// middle on, with nothing else on it: the menu hangs from the window bar at x 102..326, y 72..199
// (224 wide, its trailing edge on the bar's, 56 below the bar's top). Render at 640x400.
Shell {
    id: view
    width: 640
    height: 400
    wall: RecordingWall {}
    shell: MainWindowShell {
        state: MainWindowState { overlay: "driveMenu" }
        page: ({ drive: { id: "d1", name: "Studio", colour: "cobalt", mounted: true }, trail: [], phase: "loaded",
                 items: [], picked: "list" })
        trashCount: 2
    }
    titleRow: Component { TitleRow { shell: view.shell; defaultsPath: "/nonexistent/defaults.json" } }
    folder: Component {
        Item {
            Rectangle { width: 214; height: view.height; color: "red" }
            Rectangle { x: 214; width: view.width - 214; height: view.height; color: "blue" }
        }
    }
}
