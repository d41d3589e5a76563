import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing

// The drive's menu open over a page of red and blue stripes, 16 wide, with nothing else on it:
// wherever the window bar's width puts the menu (224 wide, its trailing edge on the bar's, 56 below
// the bar's top, y 72..199), it lies over both colours. Render at 640x400.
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
        Row {
            Repeater {
                model: Math.ceil(view.width / 16)
                Rectangle { width: 16; height: view.height; color: index % 2 ? "blue" : "red" }
            }
        }
    }
}
