import QtQuick
import QtTest
import Pelk.Design
import Pelk.Settings

// The settings place measured: the sidebar's width, padding, rows, symbols and the selected row's
// weight and accessible state under its group's name; the page of the selected section, and a
// given page standing in while the sidebar keeps its selection; a click asking for a section; a
// drive's swatch in its colour, or the near-black grey for a name nobody knows.
Item {
    id: root
    width: 900
    height: 500

    Component {
        id: paneOf
        SettingsPane {
            width: 900
            height: 500
            pages: root.pageComponents
        }
    }
    Component { id: givenOf; Rectangle { objectName: "given" } }
    Component { id: swatchOf; DriveSwatch { size: 24 } }

    // One page a section, each named after it, so the test sees which one is shown.
    Component { id: generalPage; Rectangle { objectName: "page-general" } }
    Component { id: storagePage; Rectangle { objectName: "page-storage" } }
    Component { id: updatesPage; Rectangle { objectName: "page-updates" } }
    Component { id: supportPage; Rectangle { objectName: "page-support" } }
    readonly property var pageComponents: ({
        general: generalPage, storage: storagePage, updates: updatesPage, support: supportPage
    })

    TestCase {
        name: "SettingsPane"
        when: windowShown

        function findNamed(item, name) {
            if (item.objectName === name) return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found) return found
            }
            return null
        }
        function near(a, b) { return Math.abs(a - b) < 0.002 }

        function test_sidebar() {
            const pane = createTemporaryObject(paneOf, root, { section: "storage" })
            const nav = findNamed(pane, "settingsNav")
            compare(nav.width, 240)
            compare(nav.Accessible.name, "Settings section")
            const title = findNamed(nav, "placeNavTitle")
            compare(title.text, "Settings")
            const rows = [0, 1, 2, 3].map(i => findNamed(nav, "placeNavRow" + i))
            compare(rows.map(r => r.Accessible.name), ["General", "Storage", "Updates", "Support"])
            for (let i = 0; i < 4; ++i) {
                compare(rows[i].height, 32)
                compare(rows[i].radius, 8)
                // 8 inside the glass on each side.
                compare(rows[i].mapToItem(nav, 0, 0).x, 8)
                compare(rows[i].width, 240 - 16)
                const symbol = findNamed(rows[i], "placeNavSymbol")
                compare(symbol.width, 20)
                compare(symbol.Accessible.ignored, true)
                const label = findNamed(rows[i], "placeNavRowTitle")
                compare(label.font.weight, i === 1 ? Font.Medium : Font.Normal)
                compare(rows[i].selected, i === 1)
                compare(rows[i].Accessible.selected, i === 1)
            }
            compare(title.mapToItem(nav, 0, 0).y, 8 + 4)
            compare(rows[1].mapToItem(nav, 0, 0).y - rows[0].mapToItem(nav, 0, 0).y, 32 + 2)
            compare(findNamed(rows[0], "placeNavSymbol").name, "gearshape")
            compare(findNamed(rows[1], "placeNavSymbol").name, "internaldrive")
            compare(findNamed(rows[2], "placeNavSymbol").name, "arrow.triangle.2.circlepath")
            compare(findNamed(rows[3], "placeNavSymbol").name, "questionmark.circle")
        }

        function test_pageOfTheSectionAndAGivenPage() {
            const pane = createTemporaryObject(paneOf, root, { section: "updates" })
            const slot = findNamed(pane, "settingsPage")
            verify(slot.item)
            compare(slot.item.objectName, "page-updates")
            pane.section = "support"
            compare(slot.item.objectName, "page-support")
            pane.page = givenOf
            compare(slot.item.objectName, "given")
            // The sidebar keeps the section.
            const nav = findNamed(pane, "settingsNav")
            verify(findNamed(nav, "placeNavRow3").selected)
            pane.page = null
            compare(slot.item.objectName, "page-support")
        }

        function test_aClickAsksForItsSection() {
            const pane = createTemporaryObject(paneOf, root, { section: "general" })
            const asked = createTemporaryObject(signalSpy, root, { target: pane, signalName: "sectionAsked" })
            const row = findNamed(pane, "placeNavRow2")
            mouseClick(row)
            compare(asked.count, 1)
            compare(asked.signalArguments[0][0], "updates")
            // Asking is all a click does: whoever keeps the section sets it.
            compare(pane.section, "general")
        }

        function test_swatch_data() {
            return [
                { tag: "known", colour: "sky", fallback: false },
                { tag: "unknown", colour: "no-such-colour", fallback: true },
                { tag: "empty", colour: "", fallback: true },
            ]
        }
        function test_swatch(data) {
            const swatch = createTemporaryObject(swatchOf, root, { colour: data.colour })
            compare(swatch.width, 24)
            compare(swatch.height, 24)
            compare(swatch.radius, 6)
            compare(swatch.border.width, 1)
            const grey = near(swatch.color.r, 0.0863) && near(swatch.color.g, 0.0863) && near(swatch.color.b, 0.0863)
            compare(grey, data.fallback)
            compare(swatch.color.a, 1)
            if (!data.fallback) verify(Qt.colorEqual(swatch.color, Labels.driveColour(data.colour)))
        }
    }
    Component { id: signalSpy; SignalSpy {} }
}
