import QtQuick
import QtTest
import Pelk.Design
import Pelk.MainWindow

// What the view environment's item verbs give an item row: its context menu on a right click, the
// drag out as its file only when there is one to carry, and dropped files copied into a folder row,
// outlined while the drag hovers; a file row takes no drop.
Item {
    id: root
    width: 1000
    height: 400

    readonly property var withFiles: recordedVerbs.make(true)
    readonly property var noFiles: recordedVerbs.make(false)
    Item { id: host; anchors.fill: parent; ViewEnvironment.itemVerbs: root.withFiles }
    Item { id: noFileHost; anchors.fill: parent; ViewEnvironment.itemVerbs: root.noFiles }
    Item { id: bare; anchors.fill: parent }

    Component { id: rowMaker; ItemRow { width: 960; x: 20; y: 20 } }
    readonly property var files: ["file:///tmp/cut.mov", "https://example.invalid/far.mov", "file://elsewhere/far.mov",
                                  "file:///tmp/take%202.wav"]

    function anItem(fields) { return MainWindowValues.item(fields) }

    TestCase {
        name: "ItemVerbs"
        when: windowShown

        function init() { recordedVerbs.clear() }

        function makeRow(parent, item) {
            const row = createTemporaryObject(rowMaker, parent, { item: item })
            verify(row)
            row.Environment.reduceMotion = true
            waitForRendering(row)
            return findChild(row, "verbs")
        }
        function entriesOf(menu) {
            const rows = []
            for (let i = 0; i < menu.count; ++i) rows.push(menu.itemAt(i))
            return rows
        }
        function cleanup() { fileDrag.leave() }

        function test_theContextMenu_data() {
            return [
                { tag: "a file", item: { id: 7, name: "A001.mov", badge: "cloud", size: 2000000 },
                  ids: ["entry-open", "entry-details", "entry-versions", "entry-reveal", "entry--residency",
                        "entry-state", "entry-keep", "entry-online", "entry--send", "entry-share"],
                  choose: "entry-keep", call: "keepOffline A001.mov" },
                { tag: "a folder", item: { id: 9, name: "Dailies", isFolder: true },
                  ids: ["entry-open", "entry-reveal", "entry--residency", "entry-keep", "entry-online",
                        "entry--send", "entry-share"],
                  choose: "entry-open", call: "open Dailies" },
            ]
        }
        function test_theContextMenu(data) {
            const verbs = makeRow(host, anItem(data.item))
            mouseClick(verbs, 200, 24, Qt.RightButton)
            tryCompare(verbs.menu, "opened", true)
            waitForRendering(verbs.menu.contentItem)
            const rows = entriesOf(verbs.menu)
            compare(rows.map(r => r.objectName), data.ids)
            compare(recordedVerbs.calls, [])
            mouseClick(rows[data.ids.indexOf(data.choose)])
            compare(recordedVerbs.calls, [data.call])
            tryCompare(verbs.menu, "opened", false)
        }

        function test_noVerbsNoMenu() {
            const verbs = makeRow(bare, anItem({ id: 7, name: "A001.mov", badge: "cloud" }))
            mouseClick(verbs, 200, 24, Qt.RightButton)
            wait(0)
            verify(!verbs.menu.opened)
            compare(verbs.dragURL.toString(), "")
            compare(findChild(verbs, "dragging").enabled, false)
        }

        function test_aDragOnlyWithAFileToCarry_data() {
            return [
                { tag: "a file on the drive", host: "files", badge: "pinned", url: "file:///drive/A001.mov" },
                { tag: "an online-only file", host: "files", badge: "cloud", url: "file:///drive/A001.mov" },
                { tag: "verbs that name no file", host: "none", badge: "pinned", url: "" },
                { tag: "still uploading from another device", host: "files", badge: "remoteUpload", url: "" },
            ]
        }
        function test_aDragOnlyWithAFileToCarry(data) {
            const item = anItem({ id: 7, name: "A001.mov", badge: data.badge, uploadingFrom: "Studio" })
            const verbs = makeRow(data.host === "files" ? host : noFileHost, item)
            compare(verbs.dragURL.toString(), data.url)
            compare(findChild(verbs, "dragging").enabled, data.url !== "")
            compare(findChild(verbs, "dragged").Drag.mimeData["text/uri-list"], data.url)
        }

        function test_aDropOnAFolderCopiesIntoIt() {
            const verbs = makeRow(host, anItem({ id: 9, name: "Dailies", isFolder: true }))
            const ring = findChild(verbs, "dropRing")
            verify(!ring.visible)
            fileDrag.enter(verbs, 100, 24, root.files)
            verify(verbs.targeted)
            verify(ring.visible)
            compare(ring.border.width, 2)
            compare(ring.radius, 8)
            compare(ring.width, verbs.width)
            compare(ring.height, 48)
            compare(ring.color.a, 0)
            compare(ring.border.color, verbs.Environment.palette.focusColor)
            compare(fileDrag.drop(), Qt.CopyAction)
            // Only the local files go in, in the drop's order.
            compare(recordedVerbs.calls, ["copyIn /tmp/cut.mov,/tmp/take 2.wav -> Dailies"])
            verify(!verbs.targeted)
            verify(!ring.visible)
        }

        function test_aFileRowRefusesTheDrop_data() {
            return [
                { tag: "a file", host: "files", item: { id: 7, name: "A001.mov", badge: "pinned" } },
                { tag: "a folder without verbs", host: "bare", item: { id: 9, name: "Dailies", isFolder: true } },
            ]
        }
        function test_aFileRowRefusesTheDrop(data) {
            const verbs = makeRow(data.host === "files" ? host : bare, anItem(data.item))
            fileDrag.enter(verbs, 100, 24, root.files)
            verify(!verbs.targeted)
            verify(!findChild(verbs, "dropRing").visible)
            compare(fileDrag.drop(), Qt.IgnoreAction)
            compare(recordedVerbs.calls, [])
        }
    }
}
