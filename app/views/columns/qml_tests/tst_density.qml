import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Columns

// The density toggle over a defaults file of the test's own: its look and tooltip follow the
// effective density, a click writes the stored choice, which a new density reads back, and an
// override decides the look while a click still changes only what is stored. The window's columns
// read the choice through a density of their own on the same file, as the window makes them: a
// click on the switch narrows them to 240 and their rows to a 28-point pitch, and back.
Item {
    id: root
    width: 1200
    height: 500

    Component { id: densityMaker; ColumnDensity {} }
    Component { id: toggleMaker; ColumnDensityToggle {} }
    Component { id: modelMaker; ColumnBrowserModel {} }
    // The switch and the columns each with their own density on one file, as the window's view
    // bar and its columns state make them.
    Component {
        id: windowMaker
        Item {
            property string path
            property alias toggle: toggle
            property alias browser: browser
            width: 1200
            height: 460
            ColumnDensityToggle {
                id: toggle
                density: ColumnDensity { defaultsPath: path }
            }
            ColumnBrowser {
                id: browser
                y: 40
                width: 1200
                height: 420
                reduceMotion: true
                compact: columnsDensity.compact
            }
            ColumnDensity { id: columnsDensity; defaultsPath: path }
        }
    }

    TestCase {
        name: "ColumnDensityToggle"
        when: windowShown

        function test_clickStoresAndAnOverrideOnlyShows() {
            const path = testFolder + "/defaults.json"
            const density = createTemporaryObject(densityMaker, root, { defaultsPath: path })
            const toggle = createTemporaryObject(toggleMaker, root, { density: density })
            toggle.Environment.reduceMotion = true
            compare(toggle.filled, false)
            compare(toggle.help, "Make columns compact")
            compare(toggle.Accessible.name, "Compact columns")
            mouseClick(toggle)
            tryCompare(toggle, "filled", true)
            compare(toggle.help, "Make columns roomy")

            // Read back by a density made afresh.
            const again = createTemporaryObject(densityMaker, root, { defaultsPath: path })
            compare(again.stored, true)
            compare(again.compact, true)

            again.forced = false
            const forcedToggle = createTemporaryObject(toggleMaker, root, { density: again })
            compare(forcedToggle.filled, false)
            mouseClick(forcedToggle)
            tryCompare(again, "stored", false)
            compare(forcedToggle.filled, false)
            mouseClick(forcedToggle)
            tryCompare(again, "stored", true)
            compare(forcedToggle.filled, false)
            compare(forcedToggle.help, "Make columns compact")
        }

        function pitch(island) {
            const rows = findChild(island, "rows")
            const first = rows.itemAtIndex(0)
            const second = rows.itemAtIndex(1)
            return first && second && first.height === second.y - first.y ? second.y - first.y : -1
        }

        function test_theSwitchNarrowsTheColumnsAndTheirRows() {
            const path = testFolder + "/window-defaults.json"
            const model = createTemporaryObject(modelMaker, root)
            model.show({ drive: "Work", trail: [{ id: 3, name: "Dailies" }],
                         columns: [{ id: 0, name: "Work", items: [{ id: 3, name: "Dailies", isFolder: true },
                                                                  { id: 4, name: "notes.txt" }] }],
                         items: [{ id: 21, name: "a.mov" }, { id: 22, name: "b.mov" }, { id: 23, name: "c.mov" }] })
            const window = createTemporaryObject(windowMaker, root, { path: path })
            window.Environment.reduceMotion = true
            window.browser.model = model
            waitForRendering(Frame.asked(window))
            const last = findChild(window.browser, "island1")
            verify(last)
            compare(last.width, 288)
            compare(pitch(last), 40)
            compare(findChild(last, "rows").itemAtIndex(0).height, 40)

            mouseClick(window.toggle)
            tryCompare(last, "width", 240)
            compare(findChild(window.browser, "island0").width, 240)
            // The list lays its rows out again on its next polish.
            tryVerify(() => pitch(last) === 28, 5000, "a 28-point pitch")
            compare(window.toggle.filled, true)
            waitForRendering(Frame.asked(window))
            compare(findChild(window.browser, "island1").mapToItem(window.browser, 0, 0).x, 240 + 12)

            mouseClick(window.toggle)
            tryCompare(last, "width", 288)
            tryVerify(() => pitch(last) === 40, 5000, "a 40-point pitch")
            compare(window.toggle.filled, false)
        }
    }
}
