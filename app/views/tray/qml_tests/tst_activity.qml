import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Tray

// TrayActivity: what shows for which rows (the empty state, the headings, the elsewhere, attention
// and group rows in that order), the groups' files and their count, opening and closing, and the
// rows' own looks and actions.
Item {
    id: root
    width: 440
    height: 1400

    property var acted: []
    property var cleared: []
    Component {
        id: activityMaker
        TrayActivity {
            width: 424
            note: "Nothing uploading or downloading"
            onAct: (row, action) => root.acted.push(row.id + " " + action)
            onClearNeverLanded: (choice) => root.cleared.push(choice)
        }
    }
    // A copy kept on this device: of a save that never reached the drive, or of one whose file left it.
    function keptCopy(id, neverLanded) {
        return TrayValues.transfer({ drive: "Studio", fileID: id, size: 3000000, local: 3000000, path: "/Kept/copy-" + id + ".txt",
                                     landing: { state: neverLanded ? "unlanded" : "kept", prepared: 3000000,
                                                why: "/stage/abcd/recovery/1-copy-" + id + "-0.part" } })
    }

    function upload(id, extra) {
        return TrayValues.transfer(Object.assign({ drive: "Studio", fileID: id, size: 1000000, local: 1000000, owed: 600000,
                                                   path: "/Up/file-" + id + ".bin" }, extra || {}))
    }
    function download(id, extra) {
        return TrayValues.transfer(Object.assign({ drive: "Archive", fileID: id, size: 1000000, local: 250000,
                                                   path: "/Down/file-" + id + ".bin" }, extra || {}))
    }
    function uploads(n) { const list = []; for (let i = 0; i < n; ++i) list.push(upload(100 + i)); return list }
    function elsewhere(id, state) {
        return TrayValues.elsewhere({ drive: "Studio", fileID: id, size: 1000, sent: 250, state: state || "progressing",
                                      path: "/Grade/cut-" + id + ".mov", line: "Mira's laptop \u00B7 250 B of 1 kB" })
    }

    TestCase {
        name: "TrayActivity"
        when: windowShown

        function init() { root.acted = []; root.cleared = []; mouseMove(root, 435, 1395) }
        function make(props) {
            const activity = createTemporaryObject(activityMaker, root, props || {})
            verify(activity)
            activity.Environment.reduceMotion = true
            activity.Environment.motionStill = true
            waitForRendering(Frame.asked(activity))
            return activity
        }
        function entry(activity, name) { return findChild(activity, name) }
        function settleIndex(wrapper) { return wrapper.children[0].index }
        function summaryOf(activity, id) {
            const loader = findChild(entry(activity, "group-" + id), "summary")
            return loader.active ? loader.item : null
        }

        function test_nothingMoving() {
            const activity = make()
            const empty = entry(activity, "empty")
            verify(empty.active)
            compare(findChild(empty.item, "symbol").name, "checkmark.circle")
            compare(findChild(empty.item, "title").text, "Nothing moving")
            compare(findChild(empty.item, "message").text, "Nothing uploading or downloading")
            verify(!entry(activity, "fromOtherDevices").visible)
            verify(!entry(activity, "now").visible)
        }

        // Copies only the person clears never hold the tab from its settled state: with nothing else
        // listed it says "Nothing moving" and lists them under "Kept on this device"; the copies of
        // saves that never landed get one way to clear them all, under the attention rows.
        function test_keptCopiesLeaveTheTabSettled_data() {
            return [
                { tag: "copies of saves that never landed", rows: [root.keptCopy(1, true), root.keptCopy(2, true)],
                  empty: true, now: "Kept on this device", copies: 2,
                  line: "2 saves didn\u2019t reach the drive. The apps that made them were never told they were saved, so save them again there if you still need them. Their copies stay on this device until you choose.",
                  keep: "Keep as recovery copies", discard: "Discard them" },
                { tag: "one such copy", rows: [root.keptCopy(1, true)], empty: true, now: "Kept on this device", copies: 1,
                  line: "1 save didn\u2019t reach the drive. The app that made it was never told it was saved, so save it again there if you still need it. Its copy stays on this device until you choose.",
                  keep: "Keep as a recovery copy", discard: "Discard it" },
                { tag: "a copy whose file left the drive", rows: [root.keptCopy(1, false)], empty: true,
                  now: "Kept on this device", copies: 0 },
                { tag: "beside an upload", rows: [root.keptCopy(1, true), root.upload(10)], empty: false, now: "Now",
                  copies: 1, line: "1 save didn\u2019t reach the drive. The app that made it was never told it was saved, so save it again there if you still need it. Its copy stays on this device until you choose.",
                  keep: "Keep as a recovery copy", discard: "Discard it" },
            ]
        }
        function test_keptCopiesLeaveTheTabSettled(data) {
            const activity = make({ rows: data.rows })
            const empty = entry(activity, "empty")
            compare(empty.active, data.empty)
            if (data.empty) compare(findChild(empty.item, "title").text, "Nothing moving")
            const now = entry(activity, "now")
            verify(now.visible)
            compare(now.text, data.now)
            const bar = entry(activity, "neverLanded")
            compare(bar.visible, data.copies > 0)
            if (data.copies === 0) return
            compare(bar.lineText.text, data.line)
            compare(findChild(bar, "keepBeside").text, data.keep)
            compare(findChild(bar, "discard").text, data.discard)
            // Under the last attention row, before any group, and as tall as its line and buttons.
            const last = entry(activity, "attention-Studio/" + activity.plan.attention.length)
            compare(bar.mapToItem(activity, 0, 0).y, last.mapToItem(activity, 0, 0).y + last.height)
            const keep = findChild(bar, "keepBeside")
            compare(bar.height, 8 + bar.lineText.height + 8 + keep.height + 8)
            compare(bar.lineText.mapToItem(bar, 0, 0).x, 8 + 32 + 12)
            compare(keep.mapToItem(bar, 0, 0).y, 8 + bar.lineText.height + 8)
            const discard = findChild(bar, "discard")
            compare(discard.mapToItem(bar, 0, 0).x, keep.mapToItem(bar, 0, 0).x + keep.width + 8)
            mouseClick(keep)
            mouseClick(discard)
            compare(root.cleared, ["keepBeside", "discard"])
        }

        function test_savesTheTeamDoesNotHaveYet_data() {
            const kept = "7 saves are kept on this computer and reach the team once the connection is back."
            const going = "1 save is on its way to the team."
            return [
                { tag: "none waiting", props: {}, empty: true, waitingEmpty: false, line: false },
                { tag: "kept, nothing else moving", props: { waiting: kept, outage: true }, empty: false,
                  waitingEmpty: true, symbol: "internaldrive", title: "Kept on this computer", message: kept, line: false },
                { tag: "on their way, nothing else moving", props: { waiting: going }, empty: false, waitingEmpty: true,
                  symbol: "arrow.up.circle", title: "Reaching the team", message: going, line: false },
                { tag: "kept, beside uploads", props: { waiting: kept, outage: true, rows: [root.upload(1)] },
                  empty: false, waitingEmpty: false, line: true, message: kept, symbol: "internaldrive" },
                { tag: "on their way, beside files open elsewhere",
                  props: { waiting: going, openElsewhere: TrayValues.presence({ open: 1 }) },
                  empty: false, waitingEmpty: false, line: true, message: going, symbol: "arrow.up.circle" },
            ]
        }
        function test_savesTheTeamDoesNotHaveYet(data) {
            const activity = make(data.props)
            compare(entry(activity, "empty").active, data.empty)
            const waitingEmpty = entry(activity, "waitingEmpty")
            compare(waitingEmpty.active, data.waitingEmpty)
            if (data.waitingEmpty) {
                compare(findChild(waitingEmpty.item, "symbol").name, data.symbol)
                compare(findChild(waitingEmpty.item, "title").text, data.title)
                compare(findChild(waitingEmpty.item, "message").text, data.message)
            }
            const line = entry(activity, "waitingLine")
            compare(line.visible, data.line)
            if (data.line) {
                compare(findChild(line, "text").text, data.message)
                compare(findChild(line, "symbol").name, data.symbol)
                verify(line.height > 16)
            }
        }

        function test_whatTheOpenFilesElsewhereDo_data() {
            return [
                { tag: "files open elsewhere", presence: { open: 2 }, empty: false },
                { tag: "only an unavailable text", presence: { unavailable: "Can't tell who has files open right now." }, empty: true },
            ]
        }
        function test_whatTheOpenFilesElsewhereDo(data) {
            const activity = make({ openElsewhere: TrayValues.presence(data.presence) })
            compare(entry(activity, "empty").active, data.empty)
            verify(!entry(activity, "fromOtherDevices").visible)
            verify(!entry(activity, "now").visible)
        }

        function test_order() {
            const activity = make({
                elsewhere: [elsewhere(1), elsewhere(2)],
                rows: [upload(10), download(20), upload(11), download(21, { flags: 0x20, stop: 2, sessionEnded: true }), upload(12)],
            })
            verify(!entry(activity, "empty").active)
            const heading = entry(activity, "fromOtherDevices")
            verify(heading.visible)
            compare(heading.text, "From other devices")
            const now = entry(activity, "now")
            verify(now.visible)
            compare(now.text, "Now")
            const names = ["fromOtherDevices", "elsewhere-Studio/1", "elsewhere-Studio/2", "now", "attention-Archive/21",
                           "group-up", "group-down"]
            let y = 0
            for (const name of names) {
                const item = entry(activity, name)
                verify(item, name)
                compare(item.mapToItem(activity, 0, 0).y, y, name)
                y += item.height
            }
            compare(activity.height, y)
            // They settle in by their place: the groups after the attention rows.
            compare(settleIndex(entry(activity, "elsewhere-Studio/2")), 1)
            compare(settleIndex(entry(activity, "attention-Archive/21")), 0)
            compare(settleIndex(entry(activity, "group-up")), 1)
            compare(settleIndex(entry(activity, "group-down")), 2)
            // A section heading: 8 in, 8 above and below.
            const label = heading.children[0]
            compare(label.x, 8)
            compare(label.y, 8)
            compare(heading.height, label.height + 16)
        }

        function test_elsewhereOnly() {
            const activity = make({ elsewhere: [elsewhere(1)] })
            verify(entry(activity, "fromOtherDevices").visible)
            verify(!entry(activity, "now").visible)
            verify(!entry(activity, "empty").active)
        }

        function test_aGroupOfOneIsItsRow() {
            const activity = make({ rows: [upload(10)] })
            const single = findChild(entry(activity, "group-up"), "single")
            verify(single.active)
            verify(!findChild(entry(activity, "group-up"), "summary").active)
            const row = single.item
            compare(row.title, "file-10.bin")
            compare(row.help, "Studio: /Up/file-10.bin")
            verify(findChild(row, "doc").visible)
            compare(findChild(row, "tag").text, "Studio")
            compare(findChild(row, "chevron"), null)
        }

        function test_theGroupsFiles_data() {
            return [
                { tag: "8", rows: 8, shown: 8, more: "" },
                { tag: "9", rows: 9, shown: 8, more: "and 1 more" },
                { tag: "11", rows: 11, shown: 8, more: "and 3 more" },
            ]
        }
        function test_theGroupsFiles(data) {
            const activity = make({ rows: uploads(data.rows) })
            const summary = summaryOf(activity, "up")
            compare(summary.summary.group.title, "Uploading " + data.rows + " files")
            compare(summary.files.height, 0)
            mouseClick(summary.summary)
            verify(activity.isOpen("up"))
            const files = summary.files
            let listed = 0
            for (let i = 0; i < files.list.children.length; ++i) listed += files.list.children[i].objectName.startsWith("file-") ? 1 : 0
            compare(listed, data.shown)
            const first = findChild(files, "file-Studio/100")
            verify(first.nested)
            verify(!findChild(first, "doc").visible)
            compare(first.titleText.mapToItem(activity, 0, 0).x, summary.summary.contentItem.titleText.mapToItem(activity, 0, 0).x)
            const more = findChild(files, "more")
            compare(more.visible, data.more !== "")
            if (data.more !== "") {
                compare(more.text, data.more)
                compare(more.label.x, 52)
                verify(more.height >= 28)
                compare(more.label.mapToItem(files.list, 0, 0).x, first.titleText.mapToItem(files.list, 0, 0).x)
            }
            // Reduce motion: all there at once, and the group as tall as its summary and files.
            compare(files.height, files.list.implicitHeight)
            compare(entry(activity, "group-up").height, summary.summary.height + files.height)
            compare(summary.summary.chevron.angle, 180)
            mouseClick(summary.summary)
            verify(!activity.isOpen("up"))
            compare(files.height, 0)
            compare(summary.summary.chevron.angle, 0)
        }

        function test_groupsRememberTheirState() {
            const activity = make({ rows: uploads(3).concat([download(20), download(21)]) })
            mouseClick(summaryOf(activity, "up").summary)
            mouseClick(summaryOf(activity, "down").summary)
            verify(activity.isOpen("up") && activity.isOpen("down"))
            mouseClick(summaryOf(activity, "down").summary)
            // The uploads finish and new ones start: the group comes back open.
            activity.rows = [download(20), download(21)]
            compare(entry(activity, "group-up"), null)
            activity.rows = uploads(2).concat([download(20), download(21)])
            waitForRendering(Frame.asked(activity))
            verify(summaryOf(activity, "up").files.open)
            verify(!summaryOf(activity, "down").files.open)
        }

        function test_opensAndClosesAlongTheirCurves() {
            const activity = make({ rows: uploads(3) })
            activity.Environment.reduceMotion = false
            const summary = summaryOf(activity, "up")
            mouseClick(summary.summary)
            compare(summary.files.motion, "motionSettleIn")
            verify(summary.files.unrolled < 1)
            tryCompare(summary.files, "unrolled", 1)
            mouseClick(summary.summary)
            compare(summary.files.motion, "settle")
            verify(summary.files.unrolled > 0)
            tryCompare(summary.files, "unrolled", 0)
        }

        function test_summaryTexts() {
            const activity = make({ rows: uploads(3) })
            const row = summaryOf(activity, "up").summary
            compare(row.Accessible.name, row.group.title + ", " + row.group.line)
            compare(row.Accessible.description, "Shows the files")
            compare(row.radius, 10)
            compare(row.contentItem.leadingSlot.children[0].item.badge, "uploading")
            const menu = findChild(row, "contextMenu")
            compare(menu.shown.map(e => e.title), ["Show files"])
            menu.shown[0].run()
            verify(activity.isOpen("up"))
            compare(row.Accessible.description, "Hides the files")
            compare(findChild(row, "contextMenu").shown.map(e => e.title), ["Hide files"])
        }

        function test_attentionRows_data() {
            return [
                { tag: "paused, no action", row: { flags: 0x20, stop: 1 }, action: "", title: "" },
                { tag: "sign-in ended", row: { flags: 0x20, stop: 2, sessionEnded: true }, action: "signIn", title: "Sign in" },
            ]
        }
        function test_attentionRows(data) {
            const row = download(30, data.row)
            const activity = make({ rows: [row] })
            const attention = findChild(entry(activity, "attention-Archive/30"), "row")
            const button = findChild(attention, "action")
            compare(button.visible, data.action !== "")
            const menu = findChild(attention, "contextMenu")
            compare(menu.shown.length, data.action !== "" ? 1 : 0)
            if (data.action === "") return
            compare(button.text, data.title)
            compare(menu.shown[0].title, data.title)
            mouseClick(button)
            compare(root.acted, ["Archive/30 " + data.action])
            menu.shown[0].run()
            compare(root.acted.length, 2)
        }

        function test_attentionRowLayout() {
            const longPath = "/Notes/a-rather-long-file-name-that-will-not-fit-on-one-line-in-the-tray-at-all.txt"
            const activity = make({ rows: [upload(11, { path: longPath, landing: { state: "full", prepared: 0 } })] })
            const attention = findChild(entry(activity, "attention-Studio/11"), "row")
            compare(attention.transfer.help, "Studio: " + longPath)
            const glyph = findChild(attention, "glyph")
            compare(glyph.mapToItem(attention, 0, 0).x, 8)
            compare(glyph.mapToItem(attention, 0, 0).y, 8)
            compare(glyph.width, 32)
            compare(attention.titleText.mapToItem(attention, 0, 0).x, 8 + 32 + 12)
            verify(attention.titleText.truncated)
            compare(attention.titleText.elide, Text.ElideMiddle)
            verify(attention.detailText.lineCount >= 2)
            compare(attention.detailText.mapToItem(attention, 0, 0).y, 8 + attention.titleText.height + 4)
            const button = findChild(attention, "action")
            compare(button.text, "Free up space")
            compare(button.mapToItem(attention, 0, 0).y, attention.detailText.mapToItem(attention, 0, 0).y + attention.detailText.height + 4)
            compare(attention.height, button.mapToItem(attention, 0, 0).y + button.height + 8)
        }

        function test_anUploadElsewhereStallsAndComesBack() {
            const activity = make({ elsewhere: [elsewhere(1, "stalled")] })
            const row = findChild(entry(activity, "elsewhere-Studio/1"), "row")
            const stalled = findChild(row, "stalled")
            verify(stalled.visible)
            compare(stalled.Accessible.name, "Upload stalled")
            verify(!findChild(row, "mark").visible)
            verify(!row.trailingSlot.children[0].item.visible)
            activity.elsewhere = [elsewhere(1, "progressing")]
            const again = findChild(entry(activity, "elsewhere-Studio/1"), "row")
            verify(!findChild(again, "stalled").visible)
            const mark = findChild(again, "mark")
            verify(mark.visible)
            compare(mark.badge, "remoteUpload")
            compare(mark.progress, 0.25)
            verify(again.trailingSlot.children[0].item.visible)
            compare(again.title, "cut-1.mov")
        }
    }
}
