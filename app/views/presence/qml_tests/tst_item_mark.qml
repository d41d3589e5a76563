import QtQuick
import QtTest
import Pelk.Design
import Pelk.MainWindow
import Pelk.Presence

// ItemMark: which of its three cases an item draws (someone's in-use mark over everything, nothing
// while the residency is unknown, else the residency mark), how wide each is, and the open-elsewhere
// line as the one accessible name and the tooltip.
Item {
    id: root
    width: 200
    height: 100

    Component { id: markOf; ItemMark {} }

    TestCase {
        name: "ItemMark"
        when: windowShown

        function make(fields, photo) {
            const mark = createTemporaryObject(markOf, root, { item: MainWindowValues.item(fields), photo: photo, x: 20, y: 20 })
            verify(mark)
            return mark
        }
        function inUse(mark) { return findChild(mark, "inUse") }
        function residency(mark) { return findChild(mark, "residency") }
        function init() { mouseMove(root, 195, 95) }

        function test_whatIsDrawn_data() {
            return [
                { tag: "open elsewhere over an unknown residency", fields: { id: 4, name: "cut.prproj", residencyUnknown: true, openBy: "Grace Hopper", openOn: "Studio" },
                  photo: true, inUse: true, avatar: "Grace Hopper", width: 36, line: "Open by Grace on Studio" },
                { tag: "open elsewhere without the photo", fields: { id: 4, name: "cut.prproj", badge: "pinned", openBy: "Grace Hopper", openOn: "Studio" },
                  photo: false, inUse: true, avatar: null, width: 16, line: "Open by Grace on Studio" },
                { tag: "a holder named by its device", fields: { id: 4, name: "cut.prproj", openBy: "", openOn: "Studio" },
                  photo: true, inUse: true, avatar: "Studio", width: 36, line: "Open on Studio" },
                { tag: "a holder with neither person nor device", fields: { id: 4, name: "cut.prproj", openBy: "" },
                  photo: true, inUse: true, avatar: "", width: 36, line: "Open on another device" },
                { tag: "residency unknown", fields: { id: 4, name: "Plates", isFolder: true, residencyUnknown: true },
                  photo: true, inUse: false, width: 0 },
                { tag: "residency known", fields: { id: 4, name: "cut.prproj", badge: "downloading", progress: 0.25 },
                  photo: true, inUse: false, badge: "downloading", progress: 0.25, width: 16 },
            ]
        }
        function test_whatIsDrawn(data) {
            const mark = make(data.fields, data.photo)
            compare(mark.implicitWidth, data.width)
            compare(inUse(mark).active, data.inUse)
            if (data.inUse) {
                compare(residency(mark).active, false)
                const row = inUse(mark).item
                const badge = findChild(row, "inUseMark")
                compare(badge.badge, "inUse")
                compare(badge.progress, undefined)
                compare(badge.paused, false)
                const avatar = findChild(row, "person")
                compare(avatar.visible, data.avatar !== null)
                if (data.avatar !== null) {
                    compare(avatar.name, data.avatar)
                    compare(avatar.size, 16)
                    compare(avatar.picture, Qt.url(""))
                    compare(avatar.x - (badge.x + badge.width), 4)
                }
                compare(row.width, data.width)
                compare(mark.Accessible.name, data.line)
                compare(mark.Accessible.ignored, false)
                verify(badge.Accessible.ignored)
            } else if (data.width === 0) {
                compare(residency(mark).active, false)
                compare(mark.implicitHeight, 0)
            } else {
                const shown = residency(mark).item
                compare(shown.badge, data.badge)
                compare(shown.progress, data.progress)
                compare(shown.paused, false)
                compare(mark.line, "")
            }
        }

        // The line is the tooltip of the whole mark, avatar included, made only while the pointer is
        // over it, and the mark's own help stays away.
        function test_tooltipIsTheLine() {
            const mark = make({ id: 4, name: "cut.prproj", openBy: "ana@example.com", openOn: "Laptop" }, true)
            compare(findChild(mark, "help"), null)
            const badge = findChild(inUse(mark).item, "inUseMark")
            // Over the avatar, and over the in-use mark itself.
            mouseMove(mark, 28, 8)
            tryVerify(() => findChild(mark, "help") !== null && findChild(mark, "help").visible)
            const tip = findChild(mark, "help")
            compare(tip.text, "Open by ana on Laptop")
            mouseMove(mark, 8, 8)
            verify(tip.visible)
            // The in-use mark's own tip ("In use") would stand over the line: it is never made.
            compare(findChild(badge, "tipMaker").active, false)
            compare(findChild(badge, "tip"), null)
            mouseMove(root, 195, 95)
            tryVerify(() => findChild(mark, "help") === null)
            // A residency mark keeps its own help: the mark adds none.
            const plain = make({ id: 5, name: "a.pdf", badge: "cached" }, true)
            mouseMove(plain, 8, 8)
            const own = findChild(residency(plain).item, "tipMaker")
            tryVerify(() => own.active)
            verify(residency(plain).item.help !== "")
            compare(own.item.text, residency(plain).item.help)
            compare(findChild(plain, "help"), null)
        }
    }
}
