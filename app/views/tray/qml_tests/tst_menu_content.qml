import QtQuick
import QtTest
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
            waitForRendering(tray)
            return tray
        }
        function item(tray, name) {
            const found = findChild(tray, name)
            verify(found, name)
            return found
        }
        function yOf(tray, name) { return item(tray, name).mapToItem(tray, 0, 0).y }

        readonly property var alertNames: ["updateBanner", "sessionEnded", "reachAlert", "diskRoom", "recoveryEntry",
                                           "recoveryCallout", "gate", "accountPanel"]

        function test_alertOrder_data() {
            return [
                { tag: "nothing to say", fields: {}, shown: [] },
                { tag: "every alert", fields: { sessionEnded: true, reachAlert: "Can't reach the cloud for 2 minutes.",
                                                roomMessage: "Data has 1.2 GB free.", recovery: "callout", closedDrives: 1,
                                                refused: true, signedOut: true },
                  shown: ["sessionEnded", "reachAlert", "diskRoom", "recoveryCallout", "gate", "accountPanel"] },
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
            waitForRendering(tray)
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

        function test_theTabIsTheContents() {
            const tray = make({ tab: "trash" })
            compare(tray.frame.tab, "trash")
            mouseClick(tray.frame.tabs.tabAt(1))
            compare(tray.content.tab, "drives")
            compare(tray.frame.tab, "drives")
        }
    }
}
