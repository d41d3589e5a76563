import QtQuick
import QtTest
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.Versions
import Pelk.Versions.Testing
import "replies.js" as Replies

// The sheet over a scripted daemon: what each phase shows, the day headers with and without a
// scroll, the selection and the keys, the confirmation, busy rows, Escape, and the offline notice.
Item {
    id: root
    width: 800
    height: 900

    readonly property double now: new Date(2024, 2, 5, 15, 0).getTime()

    Component {
        id: scriptedOf
        ScriptedVersions { now: root.now }
    }
    Component {
        id: sheetOf
        VersionsSheet {
            property int closes: 0
            close: function() { closes++ }
        }
    }
    Component { id: hostOf; ConfirmHost {} }
    Component { id: liveOf; VersionsLive {} }

    TestCase {
        name: "VersionsSheet"
        when: windowShown

        // Sheets go before the controllers they show.
        property var made: []
        function cleanup() {
            for (const sheet of made) sheet.destroy()
            made = []
            wait(0)
        }

        function sheetFor(fields, answered) {
            const scripted = createTemporaryObject(scriptedOf, root, fields)
            scripted.make()
            const sheet = sheetOf.createObject(root, { controller: scripted.controller })
            made.push(sheet)
            sheet.controller.load()
            if (answered !== false) {
                scripted.answer()
                tryVerify(function() { return sheet.controller.phase !== "loading" })
            }
            sheet.forceActiveFocus()
            return { scripted: scripted, sheet: sheet }
        }
        function rows(sheet) {
            const list = findChild(sheet, "earlierList")
            const kids = list.contentItem.children, out = []
            for (let i = 0; i < kids.length; ++i) if (kids[i].versionId !== undefined) out.push(kids[i])
            return out.sort(function(a, b) { return a.y - b.y })
        }
        function headers(sheet) {
            const list = findChild(sheet, "earlierList")
            const kids = list.contentItem.children, out = []
            for (let i = 0; i < kids.length; ++i) if (kids[i].objectName === "dayHeader") out.push(kids[i])
            return out
        }

        function test_aFolderShowsOnlyItsHeaderAndWhy() {
            const s = sheetFor({ isFolder: true, path: "/Film" })
            compare(s.sheet.width, 640)
            compare(s.scripted.asked("versions"), 0)
            compare(findChild(s.sheet, "sheetTitle").text, "Film")
            compare(findChild(s.sheet, "kindWell").symbol, "folder")
            verify(findChild(s.sheet, "folderState").visible)
            compare(findChild(findChild(s.sheet, "folderState"), "emptyTitle").text, "Folders don\u2019t have versions")
            for (const name of ["reading", "unmountedState", "failedNotice", "currentCard", "earlierList", "footer",
                                "noEarlierState", "outcome"])
                verify(!findChild(s.sheet, name).visible, name)
        }

        function test_headersScrollFromSevenEarlier_data() {
            return [{ tag: "six", earlier: 6, scrolls: false }, { tag: "seven", earlier: 7, scrolls: true }]
        }
        function test_headersScrollFromSevenEarlier(data) {
            const s = sheetFor({ listReply: Replies.file(root.now, data.earlier) })
            const list = findChild(s.sheet, "earlierList")
            verify(list.visible)
            compare(list.count, data.earlier)
            compare(list.interactive, data.scrolls)
            if (data.scrolls) compare(list.height, 384)
            else compare(list.height, list.contentHeight)
            const hs = headers(s.sheet)
            verify(hs.length > 0)
            for (const h of hs) {
                if (data.scrolls) compare(h.color, Environment.palette.surface)
                else compare(h.color.a, 0)
            }
            compare(hs[0].heading, "Today")
            verify(findChild(s.sheet, "footer").visible)
            verify(findChild(s.sheet, "currentCard").visible)
        }

        function test_clickingTheSelectedRowClearsIt() {
            const s = sheetFor({ listReply: Replies.file(root.now, 3) })
            const row = rows(s.sheet)[1]
            const copyKey = findChild(s.sheet, "copyKey"), restoreKey = findChild(s.sheet, "restoreKey")
            const selection = findChild(s.sheet, "selectionText")
            compare(selection.text, "Pick a version")
            verify(!copyKey.enabled && !restoreKey.enabled)
            mouseClick(row)
            compare(s.sheet.selected, row.versionId)
            verify(row.isSelected)
            verify(selection.text.endsWith(" selected"), selection.text)
            verify(copyKey.enabled && restoreKey.enabled)
            verify(restoreKey.help.startsWith("Make the "), restoreKey.help)
            verify(copyKey.help.startsWith("Saves it beside the file as clip ("), copyKey.help)
            mouseClick(row)
            compare(s.sheet.selected, "")
            compare(selection.text, "Pick a version")
            verify(!copyKey.enabled && !restoreKey.enabled)
        }

        function test_restoreFromTheMenuSelectsAndAsksTheHost() {
            const s = sheetFor({ listReply: Replies.file(root.now, 3), restoreReply: Replies.restored(100, "/Film/clip.mov") })
            const host = createTemporaryObject(hostOf, root)
            s.sheet.confirmHost = host
            const row = rows(s.sheet)[2]
            verify(!row.isSelected)
            row.askRestore()  // the menu's "Restore…"
            compare(s.sheet.selected, row.versionId)
            verify(host.confirm !== null)
            compare(host.confirm.title, "Restore the " + row.spoken.slice(0, row.spoken.indexOf(", ", 8)) + " version of clip.mov?")
            compare(s.scripted.waiting, 0)
            host.answer("cancel")
            compare(s.sheet.controller.act, "idle")
            row.askRestore()
            host.answer("verb")
            compare(s.sheet.controller.act, "restoring")
            compare(host.confirm, null)
            compare(s.scripted.waiting, 1)
        }

        function test_withoutAHostRestoreRestoresAtOnceAndRowsShowTheirWork() {
            const s = sheetFor({ listReply: Replies.file(root.now, 3), restoreReply: Replies.restored(100, "/Film/clip.mov") })
            const row = rows(s.sheet)[0]
            mouseClick(row)
            const restoreKey = findChild(s.sheet, "restoreKey"), copyKey = findChild(s.sheet, "copyKey")
            mouseClick(restoreKey)
            compare(s.sheet.controller.act, "restoring")
            compare(restoreKey.title, "Restoring\u2026")
            verify(!restoreKey.enabled && !copyKey.enabled)
            verify(row.isBusy)
            verify(findChild(row, "progress").visible)
            verify(!findChild(rows(s.sheet)[1], "progress").visible)
            verify(!row.actsAllowed)
            s.scripted.answer()
            tryCompare(s.sheet.controller, "act", "restored")
            compare(findChild(s.sheet, "outcome").tone, "success")
            verify(findChild(s.sheet, "outcome").visible)
            compare(s.scripted.changes, 1)

            s.scripted.answer()  // the reload
            mouseClick(rows(s.sheet)[1])
            mouseClick(copyKey)
            compare(copyKey.title, "Saving\u2026")
            compare(restoreKey.title, "Restore")
        }

        // As assistive tools read them: with nothing picked, Restore and Save as a copy are disabled
        // and offer no press, so a tool's press is refused and asks nothing of the drive; once a
        // version is picked they are enabled, and a press of Restore asks its confirmation.
        function test_theKeysAreDisabledForToolsUntilAVersionIsPicked() {
            const s = sheetFor({ listReply: Replies.file(root.now, 2) })
            const host = createTemporaryObject(hostOf, root)
            s.sheet.confirmHost = host
            const restoreKey = findChild(s.sheet, "restoreKey"), copyKey = findChild(s.sheet, "copyKey")
            for (const key of [restoreKey, copyKey]) {
                verify(!key.enabled)
                const read = accessibility.read(key)
                verify(read.known)
                verify(read.disabled, key.objectName)
                verify(!read.focusable, key.objectName)
                compare(read.actions.length, 0, key.objectName)
                verify(!accessibility.press(key), key.objectName)
            }
            compare(s.scripted.asked("restore"), 0)
            compare(s.scripted.asked("copy"), 0)
            compare(host.confirm, null)

            mouseClick(rows(s.sheet)[0])
            verify(restoreKey.enabled)
            const picked = accessibility.read(restoreKey)
            verify(!picked.disabled)
            verify(picked.actions.indexOf("Press") >= 0, picked.actions)
            compare(picked.name, restoreKey.help)
            verify(accessibility.press(restoreKey))
            verify(host.confirm !== null)
            compare(s.scripted.asked("restore"), 0)  // asked first, nothing sent
        }

        function test_escapeCloses() {
            const s = sheetFor({ listReply: Replies.file(root.now, 1) })
            keyClick(Qt.Key_Escape)
            compare(s.sheet.closes, 1)
            mouseClick(findChild(s.sheet, "closeButton"))
            compare(s.sheet.closes, 2)
        }

        function test_offlineOnlyOverALoadedList() {
            const loading = sheetFor({ online: false, listReply: Replies.file(root.now, 1) }, false)
            verify(findChild(loading.sheet, "reading").visible)
            verify(!findChild(loading.sheet, "offlineNotice").visible)
            loading.scripted.answer()
            tryCompare(loading.sheet.controller, "phase", "loaded")
            verify(findChild(loading.sheet, "offlineNotice").visible)

            const failed = sheetFor({ online: false, failure: "shortRead" })
            compare(failed.sheet.controller.phase, "failed")
            verify(findChild(failed.sheet, "failedNotice").visible)
            verify(!findChild(failed.sheet, "offlineNotice").visible)

            const unmounted = sheetFor({ online: false, mounted: false, failure: "notConnected" })
            compare(unmounted.sheet.controller.phase, "unmounted")
            verify(findChild(unmounted.sheet, "unmountedState").visible)
            verify(!findChild(unmounted.sheet, "offlineNotice").visible)
        }

        function test_theLiveSheetReadsWhenShownAndWhenMounted() {
            const scripted = createTemporaryObject(scriptedOf, root, { mounted: false, failure: "notConnected" })
            scripted.make()
            const live = liveOf.createObject(root, { controller: scripted.controller, mounted: false })
            made.push(live)
            compare(scripted.waiting, 1)  // shown: one read
            scripted.answer()
            tryCompare(live.controller, "phase", "unmounted")
            live.online = false
            verify(live.controller.offline)
            compare(scripted.waiting, 0)
            live.mounted = true
            compare(scripted.waiting, 1)
            compare(live.controller.phase, "loading")
        }

        function test_theCurrentCardShowsTheWindowsItem_data() {
            return [
                { tag: "no item", fields: undefined, poster: false, line: "1 KB" },
                { tag: "a clip kept here", poster: true, line: "Kept offline \u00b7 1 KB",
                  fields: { id: 4, name: "clip.mov", size: 1000, badge: "pinned", residencyUnknown: false } },
                { tag: "a document, residency unknown", poster: false, line: "1 KB",
                  fields: { id: 5, name: "clip.mov.txt", size: 1000, badge: "cloud", residencyUnknown: true } },
            ]
        }
        function test_theCurrentCardShowsTheWindowsItem(data) {
            const fields = { listReply: Replies.file(root.now, 1) }
            if (data.fields) fields.item = MainWindowValues.item(data.fields)
            const s = sheetFor(fields)
            compare(findChild(s.sheet, "currentPoster").visible, data.poster)
            compare(findChild(s.sheet, "currentResidency").visible, data.line !== "1 KB")
            compare(findChild(s.sheet, "currentSize").text, data.line)
        }
    }
}
