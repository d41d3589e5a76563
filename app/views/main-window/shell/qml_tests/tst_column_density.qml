import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing

// The view bar's density switch and the drive root's column in the shell at 1280 x 800 under
// reduce motion, each reading the defaults file the window gives them: a click on the switch
// narrows the column to 240 and its rows to a 28-point pitch, a second click brings back 288 and
// 40, and a window made afresh on the same file opens with the column as it was left.
TestCase {
    id: test
    name: "ColumnDensityInTheWindow"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    Component {
        id: shellOf
        Shell {
            id: s
            property string defaults
            property RecordingShellActions recorder: RecordingShellActions {}
            anchors.fill: parent
            Environment.reduceMotion: true
            titleRow: Component { TitleRow { shell: s.shell; defaultsPath: s.defaults } }
            folder: Component { FolderContent { shell: s; defaultsPath: s.defaults } }
            shell: MainWindowShell {
                state: MainWindowState {}
                actions: s.recorder.make(false)
                workspace: ({ id: "w1", name: "Atlas", email: "ana@atlas.example", role: "owner" })
                accountName: "Ana Ruiz"
            }
        }
    }

    function page() {
        const item = fields => MainWindowValues.item(fields)
        return { drive: { id: "d1", name: "Studio", colour: "cobalt", mounted: true },
                 trail: [], phase: "loaded", picked: "columns",
                 items: [{ id: 31, name: "Dailies", isFolder: true }, { id: 41, name: "A001.mov" },
                         { id: 42, name: "A002.mov" }, { id: 43, name: "Notes.pdf" }].map(item) }
    }
    function make(defaults) {
        const s = createTemporaryObject(shellOf, test, { defaults: defaults })
        verify(s)
        s.shell.page = page()
        waitForRendering(Frame.asked(s))
        return s
    }
    function find(within, name) {
        const found = findChild(within, name)
        verify(found, name)
        return found
    }
    // The distance from a column's first row to its second, when the list has laid both out.
    function pitch(island) {
        const rows = find(island, "rows")
        const first = rows.itemAtIndex(0)
        const second = rows.itemAtIndex(1)
        return first && second && first.height === second.y - first.y ? second.y - first.y : -1
    }
    function expectDensity(s, width, rowPitch) {
        const island = find(find(s, "columnBrowser"), "island0")
        tryCompare(island, "width", width)
        tryVerify(() => pitch(island) === rowPitch, 5000, "a " + rowPitch + "-point pitch")
    }

    function test_theSwitchNarrowsTheColumnsAndTheChoiceOutlivesTheWindow() {
        const defaults = testFolder + "/density-defaults.json"
        const s = make(defaults)
        const toggle = find(s, "densityToggle")
        expectDensity(s, 288, 40)
        verify(!toggle.filled)

        const at = toggle.mapToItem(s, toggle.width / 2, toggle.height / 2)
        mouseClick(s, at.x, at.y)
        expectDensity(s, 240, 28)
        verify(toggle.filled)
        compare(toggle.help, "Make columns roomy")

        const again = make(defaults)
        expectDensity(again, 240, 28)
        verify(find(again, "densityToggle").filled)

        mouseClick(s, at.x, at.y)
        expectDensity(s, 288, 40)
        expectDensity(again, 288, 40)
    }
}
