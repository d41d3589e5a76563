import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Columns
import Pelk.MainWindow

// The preview island's size and padding, its facts (size, length, modified), the poster's
// proportions, its keys, the offline note, and the item verbs it wears: the whole panel drags out
// as its file, and outside a window with verbs it has no menu.
Item {
    id: root
    width: 400
    height: 700

    Component { id: previewMaker; PreviewIsland { height: 680 } }

    TestCase {
        name: "PreviewIsland"
        when: windowShown

        function make(fields, props) {
            const panel = createTemporaryObject(previewMaker, root,
                                                Object.assign({ item: MainWindowValues.item(Object.assign({ id: 1 }, fields)) }, props || {}))
            panel.Environment.reduceMotion = true
            waitForRendering(Frame.asked(panel))
            return panel
        }
        function fact(panel, name) { return findChild(findChild(panel, name), "value") }

        function test_layoutAndFacts() {
            const panel = make({ name: "a.mov", size: 1500000, badge: "pinned" })
            compare(panel.width, 320)
            const content = findChild(panel, "previewContent")
            compare(content.x, 16)
            compare(content.y, 16)
            compare(content.width, 288)
            const label = findChild(findChild(panel, "kind"), "label")
            compare(label.width, 72)
            compare(label.text, "Kind")
            compare(fact(panel, "size").text, "1.5 MB")
            const value = fact(panel, "kind")
            compare(value.mapToItem(content, 0, 0).x, 72 + 12)
            // No shape: 16:9 and no Length row.
            const poster = findChild(panel, "poster")
            fuzzyCompare(poster.width / poster.height, 16 / 9, 0.02)
            compare(findChild(panel, "length").visible, false)
            compare(findChild(panel, "modified").visible, false)
        }

        function test_length_data() {
            return [
                { tag: "a still", shape: { aspect: 1.5, duration: undefined }, shown: false },
                { tag: "65 s", shape: { aspect: 2, duration: 65 }, shown: true, text: "01:05" },
                { tag: "two hours", shape: { aspect: 2, duration: 7200 }, shown: true, text: "2:00:00" },
            ]
        }
        function test_length(data) {
            const panel = make({ name: "a.mov" }, { shape: data.shape })
            compare(findChild(panel, "length").visible, data.shown)
            if (data.shown) compare(fact(panel, "length").text, data.text)
            const poster = findChild(panel, "poster")
            fuzzyCompare(poster.width / poster.height, data.shape.aspect, 0.02)
        }

        function test_modified_data() {
            return [
                { tag: "today", date: new Date(2026, 11, 18, 15, 7), text: "Today, 3:07 PM" },
                { tag: "earlier", date: new Date(2026, 2, 2, 15, 7), text: "Mar 2, 3:07 PM" },
            ]
        }
        function test_modified(data) {
            const panel = make({ name: "a.pdf", modified: data.date }, { now: function() { return new Date(2026, 11, 18, 20, 0) } })
            verify(findChild(panel, "modified").visible)
            compare(fact(panel, "modified").text, data.text)
        }

        function test_keys_data() {
            return [
                { tag: "video", fields: { name: "a.mov" }, verbs: true, open: "Play", versions: true, enabled: true },
                { tag: "audio", fields: { name: "a.wav" }, verbs: true, open: "Open", versions: true, enabled: true },
                { tag: "uploading elsewhere", fields: { name: "a.mov", badge: "remoteUpload", uploadingFrom: "Studio" }, verbs: true, open: "Play", versions: true, enabled: false },
                { tag: "no verbs", fields: { name: "a.mov" }, verbs: false, open: "Play", versions: false },
            ]
        }
        function test_keys(data) {
            const panel = make(data.fields, { hasVerbs: data.verbs })
            compare(findChild(panel, "open").title, data.open)
            compare(findChild(panel, "open").prominent, true)
            compare(findChild(panel, "reveal").title, "Show in Files")
            const versions = findChild(panel, "versions")
            compare(versions.visible, data.versions)
            if (data.versions) {
                compare(versions.enabled, data.enabled)
                compare(versions.title, "Versions\u2026")
                compare(versions.help, "Every earlier version of " + data.fields.name)
            }
            let opened = 0
            panel.open.connect(function() { ++opened })
            mouseClick(findChild(panel, "open"))
            compare(opened, 1)
        }

        function test_thePanelDragsOutAsItsFile_data() {
            return [
                { tag: "a file to carry", url: "file:///drive/a.mov" },
                { tag: "none to carry", url: "" },
            ]
        }
        function test_thePanelDragsOutAsItsFile(data) {
            const panel = make({ name: "a.mov", badge: "pinned" }, { dragURL: data.url })
            const verbs = findChild(panel, "verbs")
            verify(verbs)
            compare(Qt.rect(verbs.x, verbs.y, verbs.width, verbs.height), Qt.rect(0, 0, 320, 680))
            compare(verbs.radius, 12)
            compare(findChild(verbs, "dragging").enabled, data.url !== "")
            compare(findChild(verbs, "dragged").Drag.mimeData["text/uri-list"], data.url)
            compare(findChild(verbs, "dragged").Drag.mimeData["text/plain"], "a.mov")
            // A file takes no drop, and without the window's verbs there is no menu.
            compare(findChild(verbs, "dropArea").enabled, false)
            mouseClick(panel, 160, 20, Qt.RightButton)
            wait(0)
            compare(verbs.menu, null)
        }

        function test_offlineNote_data() {
            return [
                { tag: "offline, in the cloud", offline: true, badge: "cloud", note: true },
                { tag: "offline, kept here", offline: true, badge: "pinned", note: false },
                { tag: "online, in the cloud", offline: false, badge: "cloud", note: false },
            ]
        }
        function test_offlineNote(data) {
            const panel = make({ name: "a.mov", badge: data.badge }, { offline: data.offline })
            compare(findChild(panel, "offlineNote").visible, data.note)
            compare(findChild(panel, "open").enabled, true)
        }
    }
}
