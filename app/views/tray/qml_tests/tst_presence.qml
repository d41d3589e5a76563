import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Tray

// The tray's section of files open on other devices: absent for the empty answer, the notice alone
// when the daemon cannot tell, one row per file (the live one of a live and a stale row), "Since"
// only on live rows, and the "Ask" hint only under the pointer on a live row of someone named.
Item {
    id: root
    width: 440
    height: 600

    readonly property date now: new Date(2026, 2, 4, 15, 0)
    readonly property date nine: new Date(2026, 2, 4, 9, 30)
    readonly property date ten: new Date(2026, 2, 4, 10, 5)

    Component { id: sectionMaker; TrayPresence { width: 424; now: root.now } }
    Component { id: activityMaker; TrayActivity { width: 424 } }

    function open(fields) {
        return Object.assign({ drive: "Studio", fileID: 7, state: "live", since: root.ten, person: "Ana Lima",
                               device: "Ana's laptop", path: "/Grade/cut.prproj" }, fields)
    }

    TestCase {
        name: "TrayPresence"
        when: windowShown

        function init() { mouseMove(root, 435, 595) }
        function sameColour(a, b) {
            return Math.abs(a.r - b.r) < 1 / 255 && Math.abs(a.g - b.g) < 1 / 255 && Math.abs(a.b - b.b) < 1 / 255
                && Math.abs(a.a - b.a) < 1 / 255
        }
        function make(presence) {
            const section = createTemporaryObject(sectionMaker, root, { answer: TrayValues.presence(presence) })
            verify(section)
            section.Environment.reduceMotion = true
            section.Environment.motionStill = true
            waitForRendering(Frame.asked(section))
            return section
        }
        // The rows as listed, top to bottom.
        function rows(section) {
            const out = []
            for (let i = 0; i < section.children.length; ++i) {
                const child = section.children[i]
                if (child.objectName.startsWith("open-") && child.visible) out.push(findChild(child, "row"))
            }
            return out.sort((a, b) => a.mapToItem(section, 0, 0).y - b.mapToItem(section, 0, 0).y)
        }

        function test_whatTheSectionHolds_data() {
            return [
                { tag: "the empty answer", presence: {}, shown: false, rows: [], notice: false },
                // The daemon's sentence is read in the application's words.
                { tag: "unavailable without rows", presence: { unavailable: "Work: this Mac has not signed in" }, shown: true, rows: [], notice: true,
                  help: "Work: this device has not signed in" },
                { tag: "rows and unavailable", presence: { rows: [open({})], unavailable: "Presence can't be checked right now." },
                  shown: true, rows: ["cut.prproj"], notice: true, help: "Presence can\u2019t be checked right now." },
                { tag: "a live and a stale row of one file", presence: { rows: [open({ state: "stale", since: root.nine, person: "Bo" }), open({})] },
                  shown: true, rows: ["cut.prproj"], notice: false, line: "Open by Ana on Ana's laptop" },
                { tag: "the same file id on two drives", presence: { rows: [open({ drive: "Archive", since: root.nine, path: "/old.prproj" }), open({})] },
                  shown: true, rows: ["old.prproj", "cut.prproj"], notice: false },
            ]
        }
        function test_whatTheSectionHolds(data) {
            const section = make(data.presence)
            compare(section.visible, data.shown)
            if (!data.shown) {
                compare(section.height, 0)
                return
            }
            const title = findChild(section, "title")
            compare(title.children[0].text, "Open on other devices")
            compare(title.children[0].x, 8)
            compare(title.children[0].y, 8)
            compare(title.height, title.children[0].height + 16)
            const listed = rows(section)
            compare(listed.map(r => r.title), data.rows)
            if (data.line) compare(listed[0].open.line, data.line)
            listed.forEach((r, i) => compare(r.parent.parent.index, i))
            const notice = findChild(section, "unavailable")
            compare(notice.visible, data.notice)
            if (data.notice) {
                verify(notice.height >= 28)
                const label = notice.children[0]
                compare(label.text, "Can\u2019t check who has files open right now")
                compare(label.symbol, "questionmark.circle")
                compare(label.x, 8)
                verify(sameColour(label.color, section.Environment.palette.ink3))
                compare(label.font.pixelSize, Tokens.textStyle("callout").pixelSize)
                compare(findChild(section, "help").text, data.help)
                // Below the rows.
                verify(notice.mapToItem(section, 0, 0).y >= title.height + 48 * listed.length - 0.5)
            }
        }

        function test_rowReadsTheFile_data() {
            return [
                { tag: "live", row: open({}), detail: "Open by Ana on Ana's laptop \u00B7 Since 10:05 AM", avatar: "Ana Lima" },
                { tag: "live since yesterday", row: open({ since: new Date(2026, 2, 3, 22, 0) }), detail: "Open by Ana on Ana's laptop \u00B7 Since Yesterday", avatar: "Ana Lima" },
                { tag: "stale", row: open({ state: "stale" }), detail: "Last open by Ana on Ana's laptop, now offline", avatar: "Ana Lima" },
                { tag: "by its device", row: open({ person: "", device: "Edit bay" }), detail: "Open on Edit bay \u00B7 Since 10:05 AM", avatar: "Edit bay" },
                { tag: "nobody named", row: open({ person: "", device: "", state: "stale" }), detail: "Last open on another device, now offline", avatar: "" },
            ]
        }
        function test_rowReadsTheFile(data) {
            const row = rows(make({ rows: [data.row] }))[0]
            compare(row.title, "cut.prproj")
            compare(row.help, "Studio: /Grade/cut.prproj")
            compare(findChild(row, "tag").text, "Studio")
            compare(findChild(row, "text").text, data.detail)
            const mark = findChild(row, "mark")
            compare(mark.badge, "inUse")
            compare(mark.progress, undefined)
            const avatar = findChild(row, "avatar")
            compare(avatar.name, data.avatar)
            compare(avatar.size, 16)
            compare(avatar.x - (mark.x + mark.width), 2)
            compare(row.Accessible.name, "cut.prproj, " + data.detail)
        }

        function test_askOnlyWhileHoveringALiveRowOfSomeoneNamed_data() {
            return [
                { tag: "someone else, live", row: open({}), ask: "Ask Ana" },
                { tag: "an e-mail address", row: open({ person: "ana@example.com" }), ask: "Ask ana" },
                { tag: "the person's own", row: open({ mine: true }), ask: "" },
                { tag: "stale", row: open({ state: "stale" }), ask: "" },
                { tag: "no usable name", row: open({ person: "  " }), ask: "" },
            ]
        }
        function test_askOnlyWhileHoveringALiveRowOfSomeoneNamed(data) {
            const row = rows(make({ rows: [data.row] }))[0]
            const ask = findChild(row, "ask")
            verify(!ask.visible)
            // Hidden, it leaves the whole width to the detail.
            compare(row.trailingSlot.width, 0)
            mouseMove(row, 100, 24)
            verify(row.hovered)
            compare(ask.visible, data.ask !== "")
            if (data.ask !== "") {
                compare(ask.children[0].text, data.ask)
                verify(sameColour(ask.children[0].color, row.Environment.palette.ink3))
                compare(ask.children[1].text, "Coming soon")
                // The hint stands at the row's end, inside its padding.
                tryCompare(row.trailingSlot, "width", ask.implicitWidth)
                fuzzyCompare(row.trailingSlot.mapToItem(row, 0, 0).x + row.trailingSlot.width, 424 - 8, 1)
            }
            mouseMove(root, 435, 595)
            verify(!ask.visible)
            tryCompare(row.trailingSlot, "width", 0)
        }

        // The activity tab leads with the section, and counts its files as something to show.
        function test_firstInTheActivityTab() {
            const activity = createTemporaryObject(activityMaker, root, { openElsewhere: TrayValues.presence({ rows: [open({})] }) })
            verify(activity)
            activity.Environment.reduceMotion = true
            waitForRendering(Frame.asked(activity))
            const section = activity.children[0]
            verify(section.visible)
            compare(section.answer.rows, 1)
            compare(section.y, 0)
            verify(!findChild(activity, "empty").active)
        }
    }
}
