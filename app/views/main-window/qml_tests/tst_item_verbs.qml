import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings

// What the view environment's item verbs give an item row: its context menu on a right click, whose
// "Make online only…" asks the environment's confirmation host first, the drag out as its file and
// name only when there is one to carry, and dropped files copied into a folder row, outlined while
// the drag hovers, with or without verbs; a file row takes no drop.
Item {
    id: root
    width: 1000
    height: 400

    readonly property var withFiles: recordedVerbs.make(true)
    readonly property var noFiles: recordedVerbs.make(false)
    Item { id: host; anchors.fill: parent; ViewEnvironment.itemVerbs: root.withFiles }
    Item { id: noFileHost; anchors.fill: parent; ViewEnvironment.itemVerbs: root.noFiles }
    Item { id: bare; anchors.fill: parent }
    ConfirmHost { id: confirmer }
    Item {
        id: hosted
        anchors.fill: parent
        ViewEnvironment.itemVerbs: root.withFiles
        ViewEnvironment.confirmHost: confirmer
    }
    Item { id: lightRings; width: 300; height: 120; Environment.appearance: Environment.Light }
    Item { id: darkRings; width: 300; height: 120; Environment.appearance: Environment.Dark }

    Component { id: verbsMaker; ItemVerbs {} }
    Component { id: hostMaker; ConfirmHost {} }
    Component { id: hostedMaker; Item { anchors.fill: parent; ViewEnvironment.itemVerbs: root.withFiles } }

    Component { id: rowMaker; ItemRow { width: 960; x: 20; y: 20 } }
    readonly property var files: ["file:///tmp/cut.mov", "https://example.invalid/far.mov", "file://elsewhere/far.mov",
                                  "file:///tmp/take%202.wav"]

    function anItem(fields) { return MainWindowValues.item(fields) }

    TestCase {
        name: "ItemVerbs"
        when: windowShown

        function init() {
            recordedVerbs.clear()
            confirmer.dismiss()
        }

        function makeRow(parent, item) {
            const row = createTemporaryObject(rowMaker, parent, { item: item })
            verify(row)
            row.Environment.reduceMotion = true
            waitForRendering(Frame.asked(row))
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
            waitForRendering(Frame.asked(verbs.menu.contentItem))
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
            compare(verbs.menu, null)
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
            compare(findChild(verbs, "dragged").Drag.mimeData["text/plain"], "A001.mov")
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

        // A folder takes every drag of files and is ringed while it hovers, verbs or not; what it
        // runs on the drop is a copy of the local files into that folder, and only with verbs. A
        // file takes no drop at all.
        function test_whatADropRuns_data() {
            return [
                { tag: "a folder, local files", host: "files", folder: true, urls: root.files,
                  taken: true, calls: ["copyIn /tmp/cut.mov,/tmp/take 2.wav -> Dailies"] },
                { tag: "a folder, no local file", host: "files", folder: true,
                  urls: ["https://example.invalid/far.mov", "file://elsewhere/far.mov"], taken: true, calls: [] },
                { tag: "a folder without verbs", host: "bare", folder: true, urls: root.files, taken: true, calls: [] },
                { tag: "a file", host: "files", folder: false, urls: root.files, taken: false, calls: [] },
                { tag: "a file without verbs", host: "bare", folder: false, urls: root.files, taken: false, calls: [] },
            ]
        }
        function test_whatADropRuns(data) {
            const item = data.folder ? { id: 9, name: "Dailies", isFolder: true } : { id: 7, name: "A001.mov", badge: "pinned" }
            const verbs = makeRow(data.host === "files" ? host : bare, anItem(item))
            const ring = findChild(verbs, "dropRing")
            fileDrag.enter(verbs, 100, 24, data.urls)
            compare(verbs.targeted, data.taken)
            compare(ring.visible, data.taken)
            compare(fileDrag.drop(), data.taken ? Qt.CopyAction : Qt.IgnoreAction)
            compare(recordedVerbs.calls, data.calls)
            verify(!ring.visible)
        }

        // The ring is the item's own outline: its corners, 2 points inside its edge, in the
        // contrast colour of the appearance.
        function test_theRingFollowsTheShape_data() {
            return [
                { tag: "a row, light", parent: lightRings, radius: 12, ink: [0.0392, 0.0392, 0.0431] },
                { tag: "a square tile, light", parent: lightRings, radius: 0, ink: [0.0392, 0.0392, 0.0431] },
                { tag: "a row, dark", parent: darkRings, radius: 12, ink: [1, 1, 1] },
                { tag: "a square tile, dark", parent: darkRings, radius: 0, ink: [1, 1, 1] },
            ]
        }
        function test_theRingFollowsTheShape(data) {
            const verbs = createTemporaryObject(verbsMaker, data.parent,
                                                { item: anItem({ id: 9, name: "Dailies", isFolder: true }), radius: data.radius })
            verify(verbs)
            const ring = findChild(verbs, "dropRing")
            fileDrag.enter(verbs, 150, 60, root.files)
            verify(ring.visible)
            compare(ring.radius, data.radius)
            compare(Qt.rect(ring.x, ring.y, ring.width, ring.height), Qt.rect(0, 0, 300, 120))
            compare(ring.border.width, 2)
            compare(ring.color.a, 0)
            fuzzyCompare(ring.border.color.r, data.ink[0], 0.002)
            fuzzyCompare(ring.border.color.g, data.ink[1], 0.002)
            fuzzyCompare(ring.border.color.b, data.ink[2], 0.002)
            compare(ring.border.color.a, 1)
        }

        // "Make online only…" asks the host of the environment and frees the item only on its
        // verb; without a host it frees it at once.
        function test_makeOnlineOnlyAsksTheHost_data() {
            return [
                { tag: "no host", host: "files", answer: "", calls: ["onlineOnly grade.drp"] },
                { tag: "cancelled", host: "hosted", answer: "cancel", calls: [] },
                { tag: "the alternate", host: "hosted", answer: "alternate", calls: [] },
                { tag: "confirmed", host: "hosted", answer: "verb", calls: ["onlineOnly grade.drp"] },
            ]
        }
        function test_makeOnlineOnlyAsksTheHost(data) {
            const verbs = makeRow(data.host === "hosted" ? hosted : host,
                                  anItem({ id: 7, name: "grade.drp", badge: "pinned", residencyUnknown: false }))
            mouseClick(verbs, 200, 24, Qt.RightButton)
            tryCompare(verbs.menu, "opened", true)
            waitForRendering(Frame.asked(verbs.menu.contentItem))
            const online = entriesOf(verbs.menu).find(r => r.objectName === "entry-online")
            verify(online.enabled)
            mouseClick(online)
            tryCompare(verbs.menu, "opened", false)
            if (data.answer === "") {
                compare(confirmer.confirm, null)
                compare(recordedVerbs.calls, data.calls)
                return
            }
            // The question is the one for this kept-offline file, and nothing runs before the answer.
            verify(confirmer.confirm !== null)
            compare(confirmer.confirm.title, "Make grade.drp online only?")
            compare(confirmer.confirm.body, "Its copy on this device is removed to free space. It stays on the drive and "
                    + "downloads again when you open it. It stops being kept offline.")
            compare(confirmer.confirm.verb, "Make online only")
            compare(confirmer.confirm.cancel, "Cancel")
            compare(confirmer.confirm.destructive, false)
            compare(confirmer.confirm.extra, [])
            compare(confirmer.confirm.who, "Only this device. Nobody else\u2019s files change.")
            compare(confirmer.confirm.undo, "Keep it offline again any time. It downloads again.")
            compare(recordedVerbs.calls, [])
            confirmer.answer(data.answer)
            compare(recordedVerbs.calls, data.calls)
            // Every answer closes the question: the verb's outcome is the page's note, and nothing
            // else would take the card away.
            compare(confirmer.confirm, null)
            // An answer counts once.
            confirmer.answer("verb")
            compare(recordedVerbs.calls, data.calls)
        }

        // A question the host drops for another is never answered, so the first item is not freed.
        function test_aReplacedQuestionRunsNothing() {
            const first = makeRow(hosted, anItem({ id: 7, name: "grade.drp", badge: "pinned" }))
            mouseClick(first, 200, 24, Qt.RightButton)
            tryCompare(first.menu, "opened", true)
            waitForRendering(Frame.asked(first.menu.contentItem))
            mouseClick(entriesOf(first.menu).find(r => r.objectName === "entry-online"))
            tryCompare(first.menu, "opened", false)
            const question = confirmer.confirm
            confirmer.ask({ title: "Another question", verb: "Go", cancel: "Cancel" }, function(answer) {})
            confirmer.answer("verb")
            compare(recordedVerbs.calls, [])
            verify(question.title !== confirmer.confirm.title)
        }

        // A host that goes while its menu is open (the window closing) is asked nothing, and the
        // item is not freed.
        function test_aHostGoneAsksNothing() {
            const gone = createTemporaryObject(hostMaker, root)
            const place = createTemporaryObject(hostedMaker, root)
            place.ViewEnvironment.confirmHost = gone
            const verbs = makeRow(place, anItem({ id: 7, name: "grade.drp", badge: "pinned" }))
            mouseClick(verbs, 200, 24, Qt.RightButton)
            tryCompare(verbs.menu, "opened", true)
            waitForRendering(Frame.asked(verbs.menu.contentItem))
            const online = entriesOf(verbs.menu).find(r => r.objectName === "entry-online")
            gone.destroy()
            wait(0)
            compare(place.ViewEnvironment.confirmHost, null)
            mouseClick(online)
            tryCompare(verbs.menu, "opened", false)
            compare(recordedVerbs.calls, [])
        }
    }
}
