import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Tray

// The share tab by phase, over a row delegate that records the links it is handed, and a trash
// row idle and busy.
Item {
    id: root
    width: 440
    height: 900

    // A stand-in for the share links' own row: it shows nothing but its link's id.
    Component {
        id: recordingRow
        Item {
            property var link
            signal copy()
            objectName: "recorded"
            readonly property string linkID: link ? link.id : ""
            width: 424
            height: 40
        }
    }
    Component { id: shareMaker; TrayShare { width: 424; row: recordingRow } }
    Component { id: trashMaker; TrayTrashRow { width: 424 } }
    Component { id: spyMaker; SignalSpy {} }

    // Nine live links and three ended ones (at 1, 4 and 10).
    function nineLiveThreeEnded() {
        const lives = ["live", "expired", "live", "live", "turnedOff", "live", "live", "live", "live", "live", "removed", "live"]
        return lives.map(function(life, i) { return { id: "L" + i, life: life, name: "cut-" + i + ".mov" } })
    }
    readonly property string onTheirWay: "Links and reviews you send land here, with who opened them. Links are on their way to PELK DRIVE."
    readonly property string rightClick: "Right-click a file in PELK DRIVE and choose Share. Links you send land here."

    TestCase {
        name: "TrayShareTrash"
        when: windowShown

        function make(component, props) {
            const item = createTemporaryObject(component, root, props || {})
            verify(item)
            item.Environment.reduceMotion = true
            waitForRendering(Frame.asked(item))
            return item
        }
        function init() { mouseMove(root, 435, 895) }
        function recorded(share) {
            const out = []
            for (let i = 0; i < share.linkRows.count; ++i) {
                const slot = share.linkRows.itemAt(i)
                out.push(slot.item.linkID)
            }
            return out
        }

        function test_phasesWithoutAList_data() {
            return [
                { tag: "failed", phase: "failed", message: "The gateway answered 500.", symbol: "exclamationmark.triangle",
                  title: "Links couldn\u2019t be read", shown: "The gateway answered 500." },
                { tag: "denied", phase: "denied", message: "Not in this workspace.", symbol: "link", title: "No links yet",
                  shown: root.onTheirWay },
                { tag: "loading", phase: "loading", message: "", symbol: "link", title: "No links yet", shown: root.onTheirWay },
                { tag: "unavailable", phase: "unavailable", message: "", symbol: "link", title: "No links yet",
                  shown: root.onTheirWay },
            ]
        }
        function test_phasesWithoutAList(data) {
            // Links in hand change nothing in these phases.
            const share = make(shareMaker, { phase: data.phase, message: data.message, links: root.nineLiveThreeEnded() })
            verify(share.empty.visible)
            compare(findChild(share.empty, "symbol").name, data.symbol)
            compare(findChild(share.empty, "title").text, data.title)
            compare(findChild(share.empty, "message").text, data.shown)
            compare(share.linkRows.count, 0)
            verify(!share.allLinks.visible)
            verify(!share.offlineLabel.visible)
        }

        function test_readyListsSixLiveLinksAndCountsAll_data() {
            return [{ tag: "ready", phase: "ready" }, { tag: "offline", phase: "offline" }]
        }
        function test_readyListsSixLiveLinksAndCountsAll(data) {
            const links = root.nineLiveThreeEnded()
            const share = make(shareMaker, { phase: data.phase, links: links })
            verify(!share.empty.visible)
            compare(recorded(share), ["L0", "L2", "L3", "L5", "L6", "L7"])
            verify(share.allLinks.visible)
            compare(share.allLinks.contentItem.title, "All links")
            compare(findChild(share.allLinks, "allLinksDetail").text, "12 in all, with who opened them")
            compare(findChild(share.allLinks, "allLinksSymbol").name, "link")
            // The rows stand in order, 4 apart, and All links under the last.
            const first = share.linkRows.itemAt(0)
            const last = share.linkRows.itemAt(5)
            compare(share.linkRows.itemAt(1).y, first.y + 40 + 4)
            compare(share.allLinks.y, last.y + 40 + 4)
            compare(share.offlineLabel.visible, data.phase === "offline")
            if (data.phase === "offline") {
                compare(findChild(share.offlineLabel, "text").text,
                        "You\u2019re offline. These links still open for the people who have them.")
                compare(findChild(share.offlineLabel, "symbol").name, "wifi.slash")
                verify(share.offlineLabel.y < first.y)
            } else {
                compare(first.y, 0)
            }

            // A row's copy hands its own link on; All links opens them all.
            const copies = createTemporaryObject(spyMaker, root, { target: share, signalName: "copy" })
            const opens = createTemporaryObject(spyMaker, root, { target: share, signalName: "openAll" })
            share.linkRows.itemAt(2).item.copy()
            compare(copies.count, 1)
            compare(copies.signalArguments[0][0].id, "L3")
            mouseClick(share.allLinks)
            compare(opens.count, 1)
            compare(copies.count, 1)
        }

        function test_noLiveLinksGivesTheAdvice_data() {
            return [
                { tag: "ready, none", phase: "ready", lives: [], offline: false },
                { tag: "ready, all ended", phase: "ready", lives: ["turnedOff", "expired", "removed"], offline: false },
                { tag: "offline, none", phase: "offline", lives: [], offline: true },
            ]
        }
        function test_noLiveLinksGivesTheAdvice(data) {
            const links = data.lives.map(function(life, i) { return { id: "E" + i, life: life } })
            const share = make(shareMaker, { phase: data.phase, links: links })
            verify(share.empty.visible)
            compare(findChild(share.empty, "title").text, "No links yet")
            compare(findChild(share.empty, "message").text, root.rightClick)
            compare(share.linkRows.count, 0)
            verify(!share.allLinks.visible)
            compare(share.offlineLabel.visible, data.offline)
            if (data.offline) verify(share.offlineLabel.y + share.offlineLabel.height <= share.empty.y)
        }

        // A link that ends leaves the list and the next live one takes its place; the rows that stay
        // keep their delegates.
        function test_rowsFollowTheLinks() {
            const links = root.nineLiveThreeEnded()
            const share = make(shareMaker, { phase: "ready", links: links })
            const kept = share.linkRows.itemAt(1).item
            const changed = links.slice()
            changed[0] = { id: "L0", life: "turnedOff" }
            share.links = changed
            compare(recorded(share), ["L2", "L3", "L5", "L6", "L7", "L8"])
            compare(share.linkRows.itemAt(0).item, kept)
            compare(findChild(share.allLinks, "allLinksDetail").text, "12 in all, with who opened them")
        }

        // The mark is of the name in the drive's label: a device's label carries the moment
        // after it, which gives no initials.
        function test_a_trash_rows_mark_is_of_the_name_in_the_label_data() {
            return [
                { tag: "a person", actor: "Arlo Lenz", name: "Arlo Lenz", initials: "AL" },
                { tag: "a device and its moment", actor: "vm, 2026-12-28 04.45.19", name: "vm", initials: "V" },
                { tag: "a device of two words", actor: "Edit Bay, 2026-12-28 04.45.19", name: "Edit Bay", initials: "EB" },
                { tag: "a comma with no moment", actor: "Lenz, Arlo", name: "Lenz, Arlo", initials: "LA" },
                { tag: "no one", actor: "unknown", name: "", initials: "\u00b7" },
            ]
        }
        function test_a_trash_rows_mark_is_of_the_name_in_the_label(data) {
            const item = TrayValues.trashItem({ fileID: 41, size: 1, deletedAt: 0, actor: data.actor, path: "/a.txt" })
            const row = make(trashMaker, { row: item })
            const avatar = findChild(row, "avatar")
            compare(avatar.name, data.name)
            compare(avatar.initialsText.text, data.initials)
        }

        function test_trashRow_data() {
            return [{ tag: "idle", busy: false }, { tag: "busy", busy: true }]
        }
        function test_trashRow(data) {
            const now = new Date(2026, 11, 18, 16, 0)
            const deleted = new Date(2026, 11, 18, 15, 7)
            const item = TrayValues.trashItem({ fileID: 41, size: 12000000, deletedAt: deleted.getTime(),
                                                actor: "Arlo Lenz", path: "/Plans/cut v2.mov" })
            const row = make(trashMaker, { row: item, busy: data.busy, now: now })
            compare(row.titleText.text, "cut v2.mov")
            compare(row.tooltip, "/Plans/cut v2.mov")
            compare(findChild(row, "avatar").name, "Arlo Lenz")
            compare(findChild(row, "avatar").size, 32)
            compare(findChild(findChild(row, "detail"), "text").text, item.detail(now))
            verify(item.detail(now).startsWith("Plans, "))
            const spinner = findChild(row, "spinner")
            const key = findChild(row, "restore")
            compare(spinner.visible, data.busy)
            compare(key.enabled, !data.busy)
            compare(key.text, "Restore")
            const help = findChild(row, "restoreHelp")
            compare(help.text, data.busy ? "Restoring cut v2.mov\u2026" : "Restore cut v2.mov to where it was")
            // The spinner stands before the key.
            if (data.busy) verify(spinner.mapToItem(row, 0, 0).x + spinner.width <= key.mapToItem(row, 0, 0).x)
            const entries = row.contextMenu.entries
            compare(entries.length, 1)
            compare(entries[0].title, "Restore")
            compare(entries[0].symbol, "arrow.uturn.backward")
            compare(entries[0].enabled, !data.busy)

            const restores = createTemporaryObject(spyMaker, root, { target: row, signalName: "restore" })
            mouseClick(key)
            compare(restores.count, data.busy ? 0 : 1)
            // The help shows over the key, busy or not, and the row's own tip stays away meanwhile.
            mouseMove(key, key.width / 2, key.height / 2)
            tryVerify(function() { return help.visible })
            verify(!findChild(row, "rowHelp").visible)
            if (!data.busy) {
                entries[0].run()
                compare(restores.count, 2)
            }
        }

        function test_trashList() {
            const cases = [
                { rows: 6, more: false, shown: 6, footer: "" },
                { rows: 7, more: false, shown: 6, footer: "and 1 more in the window" },
                { rows: 3, more: true, shown: 3, footer: "and more in the window" },
            ]
            for (const c of cases) {
                const list = TrayValues.trashList(c.rows, c.more)
                compare(list.shown, c.shown, c.rows)
                compare(list.footer, c.footer, c.rows)
            }
        }
    }
}
