import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Models
import Pelk.Tray
import "../testing/views"

// The whole tray over a stand-in content: the alerts in their order whatever shows, each absent
// one taking no room; the Recovery Kit's entry in the callout's place; only Trash with a count;
// the Drives tab's three shapes and its recent rows' places; the header's buttons reaching the
// content, sign-out only when offered; the tab kept by the content.
Item {
    id: root
    width: 440
    height: 1400

    // The tray goes before its content.
    Component {
        id: trayMaker
        Item {
            property alias tray: tray
            MenuContent { id: tray; content: content }
            PreviewContent { id: content }
        }
    }
    Component { id: recoverMaker; RecoverModel {} }
    Component {
        id: refusing
        QtObject {
            property string panelKind: "refused"
            property string refusal: "This button asked the wrong question, so nothing ran. Collect diagnostics and send them to us."
            property string alternateVerb: ""
            property bool asksForName: false
            property string confirmWords: ""
            property string cost: ""
            property string expectedName: ""
            property string title: ""
            property string typed: ""
            function confirm(alternate) {}
            function cancel() {}
        }
    }
    Component { id: spyMaker; SignalSpy {} }

    TestCase {
        name: "MenuContent"
        when: windowShown

        function make(fields) {
            const made = createTemporaryObject(trayMaker, root)
            verify(made)
            const tray = made.tray
            for (const key in fields || {}) tray.content[key] = fields[key]
            tray.Environment.reduceMotion = true
            tray.Environment.motionStill = true
            waitForRendering(Frame.asked(tray))
            return tray
        }
        function item(tray, name) {
            const found = findChild(tray, name)
            verify(found, name)
            return found
        }
        function yOf(tray, name) { return item(tray, name).mapToItem(tray, 0, 0).y }

        readonly property var offered: ({ kind: "available", version: "1.5", title: "PELK DRIVE 1.5 is here",
                                          detail: "Saves land faster", hasFraction: false, armed: false })
        readonly property var alertNames: ["updateBanner", "sessionEnded", "reachAlert", "diskRoom", "recoveryEntry",
                                           "recoveryCallout", "gate", "accountPanel"]

        // The ended sign-in comes and goes as the content says, however often, also after the
        // alerts had nothing to say (a sign-in takes the panel away) and with the tray showing.
        function test_sessionEndedFollowsTheContent_data() {
            return [
                { tag: "signed in from the start", first: {} },
                { tag: "after the sign-in panel went", first: { signedOut: true } },
            ]
        }
        function test_sessionEndedFollowsTheContent(data) {
            const tray = make(data.first)
            tray.content.signedOut = false
            waitForRendering(Frame.asked(tray))
            const line = item(tray, "sessionEnded")
            for (const ended of [true, false, true, false, true]) {
                tray.content.sessionEnded = ended
                waitForRendering(Frame.asked(tray))
                const shown = line.visible && line.height > 0 && item(tray, "alerts").height >= line.height
                compare(shown, ended, "ended " + ended)
                if (ended) {
                    const key = item(line, "signInAgain")
                    verify(key.mapToItem(tray, 0, 0).y + key.height <= item(tray, "alertsAndTabs").mapToItem(tray, 0, 0).y
                           + item(tray, "alertsAndTabs").height, "its key lies within the alerts")
                }
            }
        }

        function test_alertOrder_data() {
            return [
                { tag: "nothing to say", fields: {}, shown: [] },
                { tag: "every alert", fields: { update: offered, sessionEnded: true,
                                                reachAlert: "Can't reach the cloud for 2 minutes.",
                                                roomMessage: "Data has 1.2 GB free.", recovery: "callout", closedDrives: 1,
                                                refused: true, signedOut: true },
                  shown: ["updateBanner", "sessionEnded", "reachAlert", "diskRoom", "recoveryCallout", "gate", "accountPanel"] },
                { tag: "an update alone", fields: { update: offered }, shown: ["updateBanner"] },
                { tag: "the entry in the callout's place", fields: { recovery: "entry", roomMessage: "Data has 1.2 GB free.",
                                                                     signedOut: true },
                  shown: ["diskRoom", "recoveryEntry", "accountPanel"] },
                { tag: "an unreachable drive alone", fields: { reachAlert: "Can't reach the cloud for 2 minutes." },
                  shown: ["reachAlert"] },
            ]
        }
        function test_alertOrder(data) {
            const fields = Object.assign({}, data.fields)
            const refused = fields.refused === true
            delete fields.refused
            if (fields.recovery === "entry") fields.recover = createTemporaryObject(recoverMaker, root)
            const tray = make(fields)
            if (refused) tray.content.safeguards = createTemporaryObject(refusing, root)
            waitForRendering(Frame.asked(tray))
            const stack = item(tray, "alertStack")
            const visible = alertNames.filter(function(n) { return item(tray, n).visible && item(tray, n).height > 0 })
            compare(visible, data.shown)
            // Top to bottom, 12 apart: what is absent leaves no gap.
            let y = 0
            for (const name of data.shown) {
                compare(item(tray, name).y, y, name)
                y += item(tray, name).height + 12
            }
            compare(stack.height, data.shown.length === 0 ? 0 : y - 12)
            // With nothing to say the tab strip sits 12 under the header's rule.
            const tabsY = tray.frame.tabs.mapToItem(tray, 0, 0).y
            const headerBottom = tray.frame.header.height + 1
            compare(tabsY, data.shown.length === 0 ? headerBottom + 12 : headerBottom + 12 + stack.height + 12)
        }

        // The banner's key asks for the what's-new sheet.
        function test_updateBannerAsksForWhatsNew() {
            const tray = make({ update: offered })
            const banner = item(tray, "updateBanner")
            verify(banner.height >= 48)
            mouseClick(findChild(banner, "seeWhatsNew"))
            compare(tray.content.called, ["showWhatsNew"])
        }

        function test_recoveryAndDiskRoomButtons() {
            const tray = make({ recovery: "callout", closedDrives: 1, roomMessage: "Data has 1.2 GB free." })
            mouseClick(findChild(item(tray, "recoveryCallout"), "useKit"))
            mouseClick(findChild(item(tray, "diskRoom"), "freeUp"))
            compare(tray.content.called, ["openRecovery", "freeUpSpace"])
        }

        function test_onlyTrashHasACount() {
            const tray = make({ counts: { trash: 9 } })
            const tabs = tray.frame.tabs
            compare(tabs.counts, { trash: 9 })
            for (const tab of ["activity", "drives", "share"]) compare(TrayValues.chipCount(tabs.counts[tab]), undefined, tab)
            compare(TrayValues.chipCount(tabs.counts["trash"]), 9)
        }

        function test_drivesTab_data() {
            const day = new Date(2026, 11, 18, 9, 0)
            const drive = function(name) { return { name: name, colour: "pitch", state: "mounted", line: "Mounted" } }
            const place = function(name, folder) { return { path: "/m/Studio/" + name, isFolder: folder, at: day } }
            return [
                { tag: "no drives", drives: [], places: [], empty: true, label: false, recentLabel: false, recentIndices: [] },
                { tag: "drives, no recent place", drives: [drive("A")], places: [], empty: false, label: true,
                  recentLabel: false, recentIndices: [] },
                { tag: "places but no folder: the header alone", drives: [drive("A")],
                  places: [place("a.txt", false)], empty: false, label: true, recentLabel: true, recentIndices: [] },
                { tag: "three drives and two folders", drives: [drive("A"), drive("B"), drive("C")],
                  places: [place("x", true), place("y", true)], empty: false, label: true, recentLabel: true,
                  recentIndices: [3, 4] },
            ]
        }
        function test_drivesTab(data) {
            const tray = make({ tab: "drives", drives: data.drives, places: data.places,
                                drivesNote: "Drives your workspace shares with you show up here." })
            const body = tray.frame.contentItem
            verify(body)
            const empty = findChild(body, "noDrives")
            compare(empty.visible, data.empty)
            if (data.empty) {
                compare(empty.title, "No drives yet")
                compare(empty.message, "Drives your workspace shares with you show up here.")
            }
            compare(findChild(body, "drivesLabel").visible, data.label)
            compare(findChild(body, "recentLabel").visible, data.recentLabel)
            const tab = findChild(body, "drivesTab")
            const rows = []
            const recents = []
            for (let i = 0; i < tab.children.length; ++i) {
                const c = tab.children[i]
                if (c.objectName === "driveRow") rows.push(c.index)
                if (c.objectName === "recentRow") recents.push(c.index)
            }
            compare(rows, data.drives.map(function(d, i) { return i }))
            compare(recents, data.recentIndices)
            // The recent rows come after every drive row.
            if (recents.length > 0) verify(yOf(tray, "recentLabel") > 0)
        }

        function test_trashTab_data() {
            const item = function(i) {
                return { fileID: 100 + i, path: "/Plans/p" + i + ".pdf", size: 1000, deletedAt: 1766000000000, actor: "Ada" }
            }
            const items = function(n) { const out = []; for (let i = 0; i < n; ++i) out.push(item(i)); return out }
            return [
                { tag: "empty", items: [], more: false, rows: 0, footer: null },
                { tag: "six rows, no footer", items: items(6), more: false, rows: 6, footer: null },
                { tag: "seven rows", items: items(7), more: false, rows: 6, footer: "and 1 more in the window" },
                { tag: "more with three rows", items: items(3), more: true, rows: 3, footer: "and more in the window" },
            ]
        }
        function test_trashTab(data) {
            const tray = make({ tab: "trash", trashItems: data.items, trashMore: data.more, counts: { trash: data.items.length } })
            const body = tray.frame.contentItem
            const empty = findChild(body, "trashEmpty")
            compare(empty.visible, data.items.length === 0)
            compare(empty.title, "Trash is empty")
            compare(findChild(body, "trashLabel").visible, data.items.length > 0)
            const tab = findChild(body, "trashTab")
            let rows = 0
            for (let i = 0; i < tab.children.length; ++i) if (tab.children[i].objectName === "trashRow") ++rows
            compare(rows, data.rows)
            const footer = findChild(body, "trashFooter")
            compare(footer.visible, data.footer !== null)
            if (data.footer !== null) compare(footer.text, data.footer)
            // The count is every row's, however many are listed.
            compare(TrayValues.chipCount(tray.frame.tabs.counts["trash"]), data.items.length === 0 ? undefined : data.items.length)
        }

        function test_trashLandedAndRefused() {
            const tray = make({ tab: "trash", trashLanded: "Restored p.pdf to Plans.",
                                trashRefused: ["Restoring a.pdf was refused.", "Restoring b.pdf was refused."] })
            const body = tray.frame.contentItem
            verify(findChild(body, "trashLanded").visible)
            const tab = findChild(body, "trashTab")
            const refused = []
            for (let i = 0; i < tab.children.length; ++i)
                if (tab.children[i].objectName === "trashRefused") refused.push(tab.children[i].text)
            compare(refused, ["Restoring a.pdf was refused.", "Restoring b.pdf was refused."])
            tray.content.trashLanded = ""
            verify(!findChild(body, "trashLanded").visible)
        }

        function test_shareTabSaysLinksAreComing() {
            const tray = make({ tab: "share" })
            const share = findChild(tray.frame.contentItem, "shareTab")
            compare(share.phase, "unavailable")
            compare(share.layout.empty.title, "No links yet")
            compare(share.layout.empty.message,
                    "Links and reviews you send land here, with who opened them. Links are on their way to PELK DRIVE.")
            verify(share.empty.visible)
        }

        function test_headerButtonsReachTheContent() {
            const tray = make({ canSignOut: true })
            const header = tray.frame.header
            mouseClick(findChild(header, "search"))
            for (const command of ["accountSettings", "settings", "signOut", "quit"]) header.run(command)
            compare(tray.content.called, ["search", "accountSettings", "settings", "signOut", "quit"])
            verify(header.menuItems.some(function(i) { return i.command === "signOut" }))
            compare(header.searchHelp, "Search your drives (Ctrl+Shift+Space)")
        }

        function test_noSignOutWhileNotSignedIn() {
            const tray = make({ canSignOut: false, signedOut: true })
            verify(!tray.frame.header.menuItems.some(function(i) { return i.command === "signOut" }))
        }

        // The daemon says presence can't be checked until the team's service has answered; before a
        // sign-in there is nothing to check, so the activity tab says nothing about it.
        function test_presenceNoticeOnlyWithASession_data() {
            return [
                { tag: "not signed in yet", fields: { canSignOut: false, signedOut: true }, shown: false },
                { tag: "waiting for approval", fields: { canSignOut: false, signedOut: false }, shown: false },
                { tag: "signed in", fields: { canSignOut: true }, shown: true },
            ]
        }
        function test_presenceNoticeOnlyWithASession(data) {
            const tray = make(data.fields)
            tray.content.activity.openElsewhere = TrayValues.presence({ unavailable: "the control plane has not answered yet" })
            waitForRendering(Frame.asked(tray))
            const notice = findChild(tray, "unavailable")
            verify(notice, "unavailable")
            compare(notice.visible, data.shown)
        }

        function test_theTabIsTheContents() {
            const tray = make({ tab: "trash" })
            compare(tray.frame.tab, "trash")
            mouseClick(tray.frame.tabs.tabAt(1))
            compare(tray.content.tab, "drives")
            compare(tray.frame.tab, "drives")
        }
    }
}
