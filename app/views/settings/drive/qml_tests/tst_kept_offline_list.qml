import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// The kept-offline list over the scripted service and a confirmation host, as a person sees and
// presses it: the placeholders while loading, the sentences of an unavailable, failed or empty
// list, the header's count and total whatever the filter, the filter field from 9 folders and a
// filter typed in capitals, the rows with their dividers and buttons, the fixed scroll area from
// 7 visible rows, and a removal asked first, answered and shown under the hint.
Item {
    id: root
    width: 720
    height: 900
    Environment.motionStill: true

    readonly property real gb: 1000000000

    ConfirmHost { id: confirmer }
    Item { id: hosted; anchors.fill: parent; ViewEnvironment.confirmHost: confirmer }
    Item { id: unhosted; anchors.fill: parent }

    Component { id: serviceOf; ScriptedDriveService {} }
    Component { id: listOf; KeptOfflineList { width: 640 } }

    TestCase {
        name: "KeptOfflineList"
        when: windowShown

        function findNamed(item, name) {
            if (!item) return null
            if (item.objectName === name) return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found) return found
            }
            if (item.contentItem && item.contentItem !== item) return findNamed(item.contentItem, name)
            return null
        }
        function named(item, name) {
            const found = findNamed(item, name)
            verify(found, name)
            return found
        }
        function shown(item) {
            for (let i = item; i; i = i.parent)
                if (!i.visible) return false
            return true
        }
        function folders(n, extra) {
            const out = []
            for (let i = 1; i <= n; ++i)
                out.push(Object.assign({ id: "f-" + i, name: "Folder " + i, bytes: i * root.gb }, (extra || {})[i] || {}))
            return out
        }
        // The list over a drive whose kept state is `kept`, under `parent` (the hosted item unless given).
        function make(kept, parent) {
            confirmer.dismiss()
            const service = createTemporaryObject(serviceOf, root)
            const drive = DriveSamples.drive({ kept: kept })
            const list = createTemporaryObject(listOf, parent || hosted, { state: drive.kept, drive: "d-1", service: service })
            verify(list)
            waitForRendering(Frame.asked(list))
            return { list: list, service: service }
        }
        function rowsShown(list) {
            const rows = named(list, "keptRows")
            const out = []
            for (let i = 0; i < rows.contentItem.children.length; ++i) {
                const row = rows.contentItem.children[i]
                if (row.objectName.indexOf("keptRow-") === 0 && row.visible) out.push(row)
            }
            out.sort((a, b) => a.y - b.y)
            return out
        }

        function test_loadingDrawsThreePlaceholderRowsTheLastWithoutDivider() {
            const list = make({ kind: "loading" }).list
            const rows = [named(list, "placeholderRow0"), named(list, "placeholderRow1"), named(list, "placeholderRow2")]
            verify(!findNamed(list, "placeholderRow3"))
            for (let i = 0; i < 3; ++i) {
                verify(shown(rows[i]))
                compare(shown(named(rows[i], "rowDivider")), i < 2, "divider of row " + i)
                compare(named(rows[i], "rowTitle").text, " ")
                const bar = named(rows[i], "placeholderBar")
                compare(bar.width, 96)
                compare(bar.height, 8)
            }
            // One under the other, no room between them.
            compare(rows[1].y, rows[0].y + rows[0].height)
            compare(rows[2].y, rows[1].y + rows[1].height)
            verify(!shown(named(list, "keptHeader")))
            verify(shown(named(list, "keptHint")))
        }

        function test_unavailableAndFailedSayWhy_data() {
            return [
                { tag: "unavailable", kind: "unavailable", shows: "keptUnavailable", tone: "quiet", action: false },
                { tag: "failed", kind: "failed", shows: "keptFailed", tone: "warning", action: true },
            ]
        }
        function test_unavailableAndFailedSayWhy(data) {
            const made = make({ kind: data.kind, sentence: "The list isn\u2019t here." })
            const line = named(made.list, data.shows)
            verify(shown(line))
            compare(line.text, "The list isn\u2019t here.")
            compare(line.tone, data.tone)
            const action = named(line, "noticeAction")
            compare(shown(action), data.action)
            verify(!shown(named(made.list, "keptRows")))
            verify(!shown(named(made.list, "placeholderRow0")))
            if (data.action) {
                compare(action.text, "Try again")
                mouseClick(action)
                compare(made.service.calls, ["refresh"])
            }
        }

        function test_anEmptyListSaysHowToKeepSomethingAndHasNoHeader() {
            const list = make({ kind: "loaded", folders: [] }).list
            const empty = named(list, "keptEmpty")
            verify(shown(empty))
            compare(empty.text, "Nothing is kept offline. Right-click a folder in Files and choose PELK DRIVE \u25B8 Keep offline to have it ready without Wi-Fi.")
            verify(!shown(named(list, "keptHeader")))
            verify(!shown(named(list, "keptRows")))
            const hint = named(list, "keptHint")
            compare(hint.text, "To keep something offline, right-click it in Files and choose PELK DRIVE \u25B8 Keep offline")
            verify(hint.y > empty.y + empty.height - 1)
        }

        function test_theFilterFieldComesAtNineFolders_data() {
            return [
                { tag: "8 folders", n: 8, field: false, summary: "8 folders \u00B7 36 GB" },
                { tag: "9 folders", n: 9, field: true, summary: "9 folders \u00B7 45 GB" },
            ]
        }
        function test_theFilterFieldComesAtNineFolders(data) {
            const list = make({ kind: "loaded", folders: folders(data.n) }).list
            compare(named(list, "keptSummary").text, data.summary)
            const field = named(list, "keptFilter")
            compare(shown(field), data.field)
            if (data.field) {
                compare(field.placeholderText, "Filter")
                verify(field.width <= 192)
                verify(field.width > 0)
            }
        }

        function test_oneFolderIsSingular() {
            const list = make({ kind: "loaded", folders: folders(1) }).list
            compare(named(list, "keptSummary").text, "1 folder \u00B7 1 GB")
            const rows = rowsShown(list)
            compare(rows.length, 1)
            verify(!shown(named(rows[0], "rowDivider")))
        }

        function test_sevenVisibleRowsScrollInAFixedArea_data() {
            return [
                { tag: "6 rows", n: 6, scrolls: false },
                { tag: "7 rows", n: 7, scrolls: true },
                { tag: "40 rows", n: 40, scrolls: true },
            ]
        }
        function test_sevenVisibleRowsScrollInAFixedArea(data) {
            const list = make({ kind: "loaded", folders: folders(data.n) }).list
            const rows = named(list, "keptRows")
            if (data.scrolls) {
                compare(rows.height, 288)
                verify(rows.contentHeight > 288)
                verify(rows.interactive)
                // Built as they come into view: far fewer rows than folders.
                if (data.n > 20) verify(rowsShown(list).length < data.n)
            } else {
                const all = rowsShown(list)
                compare(all.length, 6)
                compare(rows.height, all.reduce((sum, r) => sum + r.height, 0))
                verify(!rows.interactive)
            }
            const hint = named(list, "keptHint")
            compare(hint.y, rows.y + rows.height + 8)
        }

        function test_aFilterInCapitalsMatchesAndTheHeaderStillCountsEverything() {
            const list = make({ kind: "loaded", folders: folders(12, { 3: { name: "raw stills" }, 11: { name: "Raw footage" } }) }).list
            const field = named(list, "keptFilter")
            mouseClick(field)
            for (const c of "RAW") keyClick(c, Qt.ShiftModifier)
            compare(field.text, "RAW")
            waitForRendering(Frame.asked(list))
            let rows = rowsShown(list)
            compare(rows.map(r => r.objectName), ["keptRow-f-3", "keptRow-f-11"])
            // The last visible row has no divider, though the state has folders after it.
            verify(shown(named(rows[0], "rowDivider")))
            verify(!shown(named(rows[1], "rowDivider")))
            compare(named(list, "keptRows").height, rows[0].height + rows[1].height)
            compare(named(list, "keptSummary").text, "12 folders \u00B7 78 GB")
            // A filter that matches nothing: no rows, the header as before.
            keyClick("q")
            waitForRendering(Frame.asked(list))
            compare(rowsShown(list).length, 0)
            compare(named(list, "keptSummary").text, "12 folders \u00B7 78 GB")
        }

        function test_aFolderWaitingForSpaceOffersToFreeUpSpaceFirst() {
            const made = make({ kind: "loaded", folders: folders(2, { 2: { waitingForSpace: "Waiting for 3 GB of room on Home." } }) })
            const rows = rowsShown(made.list)
            compare(named(rows[0], "rowTitle").text, "\u200E\u2068Folder 1\u2069 \u00B7 1 GB")
            verify(!shown(named(rows[0], "rowCaption")))
            verify(!shown(named(rows[0], "freeUpSpace")))
            const caption = named(rows[1], "rowCaption")
            verify(shown(caption))
            compare(caption.text, "Waiting for 3 GB of room on Home.")
            const free = named(rows[1], "freeUpSpace")
            const remove = named(rows[1], "removeFolder")
            verify(shown(free))
            compare(free.text, "Free up space")
            compare(remove.text, "Remove from this device")
            verify(free.mapToItem(rows[1], 0, 0).x < remove.mapToItem(rows[1], 0, 0).x)
            mouseClick(free)
            compare(made.service.calls, ["openSystemSettings storage"])
        }

        function test_aRemovalAsksFirstAndShowsItsAnswerUnderTheHint_data() {
            return [
                { tag: "asks though the service confirms itself", confirms: true },
                { tag: "asks with a page-confirming service", confirms: false },
            ]
        }
        function test_aRemovalAsksFirstAndShowsItsAnswerUnderTheHint(data) {
            const made = make({ kind: "loaded", folders: folders(3, { 2: { name: "Raw", uploading: 4 } }) })
            made.service.confirmsOwn = data.confirms
            made.service.script("removeKeptOffline", "notAvailableYet",
                                "Removing a folder from here arrives in a later version. In Files, right-click it and choose PELK DRIVE \u25B8 Make Online Only.")
            made.service.holding = true
            mouseClick(named(rowsShown(made.list)[1], "removeFolder"))
            verify(confirmer.confirm)
            compare(confirmer.confirm.title, "Remove Raw from this device?")
            compare(confirmer.confirm.body, "4 files are still uploading and will stay until they land. Everything stays on the drive.")
            compare(made.service.calls, [])
            confirmer.answer("verb")
            compare(made.service.calls, ["removeKeptOffline d-1 f-2"])
            // No busy state of its own while it runs; the question stays up until the answer.
            verify(confirmer.confirm)
            compare(confirmer.busy, undefined)
            made.service.release()
            tryVerify(() => confirmer.confirm === null)
            const outcome = named(made.list, "keptOutcome")
            verify(shown(outcome))
            compare(outcome.tone, "quiet")
            compare(outcome.text, "Removing a folder from here arrives in a later version. In Files, right-click it and choose PELK DRIVE \u25B8 Make Online Only.")
            const hint = named(made.list, "keptHint")
            waitForRendering(Frame.asked(made.list))
            compare(outcome.y, hint.y + hint.height + 8)
        }

        // A removal answered with no words closes its question and leaves no empty line behind.
        function test_aRemovalAnsweredWithoutWordsDrawsNoLine() {
            const made = make({ kind: "loaded", folders: folders(2) })
            mouseClick(named(rowsShown(made.list)[0], "removeFolder"))
            confirmer.answer("verb")
            tryCompare(made.service, "answered", 1)
            tryVerify(() => confirmer.confirm === null)
            verify(!shown(named(made.list, "keptOutcome")))
        }

        function test_aRemovalCancelledOrWithoutAHostSendsNothing() {
            let made = make({ kind: "loaded", folders: folders(2) })
            mouseClick(named(rowsShown(made.list)[0], "removeFolder"))
            verify(confirmer.confirm)
            confirmer.answer("cancel")
            verify(confirmer.confirm === null)
            made = make({ kind: "loaded", folders: folders(2) }, unhosted)
            mouseClick(named(rowsShown(made.list)[0], "removeFolder"))
            verify(confirmer.confirm === null)
            compare(made.service.calls, [])
            verify(!shown(named(made.list, "keptOutcome")))
        }

        function test_itsParts8ApartPadded8() {
            const list = make({ kind: "loaded", folders: folders(2) }).list
            const header = named(list, "keptHeader")
            const rows = named(list, "keptRows")
            compare(header.mapToItem(list, 0, 0).y, 8)
            compare(rows.y, header.y + header.height + 8)
            const hint = named(list, "keptHint")
            compare(list.height, hint.mapToItem(list, 0, 0).y + hint.height + 8)
        }
    }
}
