import QtQuick
import QtTest
import Pelk.Design
import Pelk.Columns

// The density toggle over a defaults file of the test's own: its look and tooltip follow the
// effective density, a click writes the stored choice, which a new density reads back, and an
// override decides the look while a click still changes only what is stored.
Item {
    id: root
    width: 200
    height: 100

    Component { id: densityMaker; ColumnDensity {} }
    Component { id: toggleMaker; ColumnDensityToggle {} }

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
    }
}
