import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// A drive's On this device tab over the scripted service and a confirmation host, as a person sees
// and presses it: the reach line, where the drive keeps its files (coming soon, or the switch with
// its disks in order, picked and asked), the mount switches over their answers, the kept-offline
// and cache figures side by side with the clear button on both paths of confirmation, the kept
// folders shown and hidden, and the answer at the foot.
Item {
    id: root
    width: 760
    height: 2400
    Environment.motionStill: true

    readonly property real gb: 1000000000

    ConfirmHost { id: confirmer }
    Item { id: hosted; anchors.fill: parent; ViewEnvironment.confirmHost: confirmer }
    Item { id: unhosted; anchors.fill: parent }

    Component { id: serviceOf; ScriptedDriveService {} }
    Component { id: tabOf; DriveDeviceTab { width: 680 } }

    TestCase {
        name: "DriveDeviceTab"
        when: windowShown

        // The calls with a disk cut to the disk's name: the service records every field of it.
        function picks(service) { return service.calls.map(c => c.split(", ")[0]) }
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
        function disk(name, extra) {
            return Object.assign({ name: name, free: 200 * root.gb, total: 500 * root.gb, isInternal: false }, extra || {})
        }
        // Footage on Home with Field SSD and Archive plugged in, 8 GB cached, 2 GB kept offline.
        function make(fields, options) {
            const o = options || {}
            confirmer.dismiss()
            const service = createTemporaryObject(serviceOf, root)
            service.soonNames = o.soon || []
            if (o.confirms !== undefined) service.confirmsOwn = o.confirms
            const f = Object.assign({ name: "Footage", appDefault: "Home", appDefaultFree: 300 * root.gb, diskTotal: 1000 * root.gb,
                                      otherDisks: [disk("Field SSD"), disk("Archive")], used: 8 * root.gb,
                                      keptOffline: 2 * root.gb, sharedLimitGB: 60, maxLimitGB: 300 }, fields || {})
            const tab = createTemporaryObject(tabOf, o.parent || hosted, {
                drive: DriveSamples.drive(f), context: DriveSamples.context(o.onlooker || {}), service: service,
                choosing: !!o.choosing, showKept: !!o.showKept })
            verify(tab)
            waitForRendering(Frame.asked(tab))
            return { tab: tab, service: service }
        }
        function press(tab, name) {
            const item = named(tab, name)
            verify(shown(item), name + " is shown")
            verify(item.enabled, name + " is enabled")
            mouseClick(item)
        }
        // The tab's parts that take room, top to bottom.
        function partsOf(tab) {
            const out = []
            for (let i = 0; i < tab.children.length; ++i)
                if (tab.children[i].visible && tab.children[i].height > 0) out.push(tab.children[i])
            return out.sort((a, b) => a.y - b.y)
        }
        function tiles(tab) {
            const grid = named(tab, "diskGrid")
            const out = []
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].objectName.indexOf("diskTile-") === 0) out.push(grid.children[i])
            return out
        }

        function test_theReachLine_data() {
            return [
                { tag: "signed out and offline: only signed out", onlooker: { signedIn: false, online: false },
                  line: "Signed out. Files not already here can\u2019t download until you sign in.", action: "Sign in" },
                { tag: "offline", onlooker: { online: false },
                  line: "You\u2019re offline. Files already on this device still open. Nothing new downloads until you\u2019re back.", action: "" },
                { tag: "signed in and online: none", onlooker: {}, line: "", action: "" },
            ]
        }
        function test_theReachLine(data) {
            const made = make({}, { onlooker: data.onlooker })
            const line = named(made.tab, "reachLine")
            compare(shown(line), data.line !== "")
            if (data.line === "") return
            compare(line.text, data.line)
            compare(line.tone, "quiet")
            const action = named(line, "noticeAction")
            compare(shown(action), data.action !== "")
            if (data.action !== "") {
                compare(action.text, data.action)
                mouseClick(action)
                compare(made.service.calls, ["signIn"])
            }
        }

        function test_theComingSoonFormOnlyWithoutALocation_data() {
            return [
                { tag: "moves to come, on the own disk", soon: ["driveMove"], fields: {}, comingSoon: true },
                { tag: "moves to come, already elsewhere", soon: ["driveMove"], fields: { location: { name: "Field SSD" } }, comingSoon: false },
                { tag: "moves served", soon: [], fields: {}, comingSoon: false },
            ]
        }
        function test_theComingSoonFormOnlyWithoutALocation(data) {
            const tab = make(data.fields, { soon: data.soon }).tab
            compare(shown(named(tab, "comingSoonRow")), data.comingSoon)
            compare(shown(named(tab, "customRow")), !data.comingSoon)
            if (data.comingSoon) {
                const row = named(tab, "comingSoonRow")
                compare(named(row, "rowTitle").text, "Use a custom location")
                compare(named(row, "rowCaption").text, "Keeping Footage on another disk is coming soon. Its files stay on Home.")
                verify(!shown(named(row, "rowDivider")))
                compare(named(row, "moveSoon").text, "Coming soon")
                verify(!shown(named(tab, "diskChoice")))
            } else {
                const row = named(tab, "customRow")
                compare(named(row, "rowCaption").text, data.fields.location
                        ? "\u200EFootage keeps its files on Field SSD, not Home."
                        : "\u200EOn Home, this device\u2019s own disk. Turn this on to move Footage to another disk.")
                compare(named(tab, "customSwitch").checked, !!data.fields.location)
                compare(shown(named(row, "rowDivider")), !!data.fields.location)
            }
        }

        function test_choosingWithoutALocationOpensTheGridAndOffAsksNothing() {
            const made = make({}, { choosing: true })
            const tab = made.tab
            verify(named(tab, "customSwitch").checked)
            verify(shown(named(tab, "diskChoice")))
            verify(shown(named(named(tab, "customRow"), "rowDivider")))
            press(tab, "customSwitch")
            verify(!named(tab, "customSwitch").checked)
            verify(!shown(named(tab, "diskChoice")))
            verify(!shown(named(named(tab, "customRow"), "rowDivider")))
            compare(made.service.calls, [])
            verify(!shown(named(tab, "tabOutcome")))
            // On again: the grid opens, still nothing asked until a disk is picked.
            press(tab, "customSwitch")
            verify(shown(named(tab, "diskChoice")))
            compare(made.service.calls, [])
        }

        function test_theSwitchOffWhileElsewhereAsksForTheAppDefault() {
            const made = make({ location: disk("Field SSD") })
            made.service.script("checkMove", "failed", "Plug in the disk you want, and it shows up here to choose. Nothing moved.")
            press(made.tab, "customSwitch")
            compare(picks(made.service), ["checkMove d-1 Home"])
            const outcome = named(made.tab, "tabOutcome")
            tryVerify(() => shown(outcome))
            compare(outcome.text, "Plug in the disk you want, and it shows up here to choose. Nothing moved.")
            compare(outcome.tone, "warning")
            // The outcome is the tab's last part.
            waitForRendering(Frame.asked(made.tab))
            const parts = partsOf(made.tab)
            compare(parts[parts.length - 1], outcome)
        }

        function test_theDisksInOrderInColumnsOfAtLeast288() {
            const made = make({ otherDisks: [disk("Field SSD"), disk("Home"), disk("Archive")],
                                location: disk("Old USB", { connected: false }), locationMissing: true })
            const tab = made.tab
            const all = tiles(tab)
            compare(all.map(t => t.objectName), ["diskTile-Home", "diskTile-Field SSD", "diskTile-Archive", "diskTile-Old USB"])
            compare(all.map(t => t.selected), [false, false, false, true])
            compare(all.map(t => t.missing), [false, false, false, true])
            compare(named(all[3], "tileLine").text, "Not connected")
            // 680 wide less the plate's 32: two columns of 320, 8 apart, rows 8 apart.
            const grid = named(tab, "diskGrid")
            compare(grid.width, 648)
            compare(all[0].width, 320)
            compare(all[1].x, all[0].x + 320 + 8)
            compare(all[2].x, all[0].x)
            compare(all[2].y, all[0].y + all[0].height + 8)
            const again = named(tab, "lookForDisks")
            compare(again.text, "Look for disks again")
            compare(again.mapToItem(grid, 0, 0).y, grid.height + 8)
            mouseClick(again)
            compare(made.service.calls, ["refresh"])
        }

        function test_theColumnsFollowTheWidth_data() {
            return [
                { tag: "one column under 584", width: 500, across: 1 },
                { tag: "two at 616", width: 616, across: 2 },
                { tag: "three at 904", width: 936, across: 3 },
            ]
        }
        function test_theColumnsFollowTheWidth(data) {
            const tab = make({}, { choosing: true }).tab
            tab.width = data.width
            waitForRendering(Frame.asked(tab))
            const grid = named(tab, "diskGrid")
            compare(grid.across, data.across)
            const w = tiles(tab)[0].width
            verify(w >= 288)
            compare(w * data.across + 8 * (data.across - 1), grid.width)
        }

        function test_theSelectedTileAsksAgainOnlyWhenMissing_data() {
            return [
                { tag: "connected: nothing", fields: { location: disk("Field SSD") }, tile: "diskTile-Field SSD", calls: [] },
                { tag: "missing: asked again", fields: { location: disk("Field SSD"), locationMissing: true },
                  tile: "diskTile-Field SSD", calls: ["checkMove d-1 Field SSD"] },
                { tag: "another disk: asked", fields: { location: disk("Field SSD") }, tile: "diskTile-Archive",
                  calls: ["checkMove d-1 Archive"] },
                { tag: "the app default while on it: nothing", fields: {}, tile: "diskTile-Home", calls: [] },
            ]
        }
        function test_theSelectedTileAsksAgainOnlyWhenMissing(data) {
            const made = make(data.fields, { choosing: true })
            made.service.script("checkMove", "started", "Checking.")
            press(made.tab, data.tile)
            compare(picks(made.service), data.calls)
            if (data.calls.length > 0) tryVerify(() => shown(named(made.tab, "tabOutcome")))
        }

        // The live service answers a disk's check and a clearing it confirms itself with no words:
        // the foot of the tab then stays empty rather than drawing a line of nothing but its icon.
        function test_anAnswerWithoutWordsDrawsNoLine_data() {
            return [
                { tag: "a disk's check", fields: { location: disk("Field SSD") }, options: { choosing: true },
                  act: (tab) => press(tab, "diskTile-Archive") },
                { tag: "a clearing the service confirms", fields: {}, options: { confirms: true },
                  act: (tab) => press(tab, "clearCache") },
            ]
        }
        function test_anAnswerWithoutWordsDrawsNoLine(data) {
            const made = make(data.fields, data.options)
            data.act(made.tab)
            compare(made.service.calls.length, 1)
            tryCompare(made.service, "answered", 1)
            verify(!shown(named(made.tab, "tabOutcome")))
        }

        function test_measuringOrAMoveDisablesTheDiskControls_data() {
            return [
                { tag: "measuring", fields: { measuring: true }, measuring: true },
                { tag: "a move recorded", fields: { movingTo: "Archive" }, measuring: false },
            ]
        }
        function test_measuringOrAMoveDisablesTheDiskControls(data) {
            const made = make(Object.assign({ location: disk("Field SSD") }, data.fields))
            const tab = made.tab
            verify(!named(tab, "customSwitch").enabled)
            for (const t of tiles(tab)) verify(!t.enabled, t.objectName)
            compare(named(tab, "lookForDisks").enabled, data.measuring)
            compare(named(tab, "clearCache").enabled, !data.measuring)
            compare(shown(named(named(tab, "keptFigure"), "statPlaceholder")), data.measuring)
            compare(shown(named(named(tab, "cacheFigure"), "statPlaceholder")), data.measuring)
            mouseClick(tiles(tab)[0])
            mouseClick(named(tab, "customSwitch"))
            compare(made.service.calls, [])
        }

        function test_aMountSwitchFollowsItsAnswer_data() {
            return [
                { tag: "done keeps it", kind: "done", sentence: "Saved on this device only.", kept: true, tone: "success" },
                { tag: "conflict keeps it", kind: "conflict", sentence: "Changed on another device meanwhile.", kept: true, tone: "warning" },
                { tag: "failed reverts it", kind: "failed", sentence: "That change didn\u2019t save. Nothing else was changed.", kept: false, tone: "warning" },
            ]
        }
        function test_aMountSwitchFollowsItsAnswer(data) {
            const made = make({ mountWhenISignIn: true })
            const tab = made.tab
            const signIn = named(tab, "mountSignIn")
            const startUp = named(tab, "mountStartUp")
            verify(signIn.checked)
            verify(!startUp.checked)
            made.service.script("setMountWhen", data.kind, data.sentence)
            made.service.holding = true
            press(tab, "mountStartUp")
            // Shown at once, before the answer.
            verify(startUp.checked)
            compare(made.service.calls, ["setMountWhen d-1 startUp on"])
            made.service.release()
            const outcome = named(tab, "tabOutcome")
            tryVerify(() => shown(outcome))
            compare(startUp.checked, data.kept)
            compare(outcome.text, data.sentence)
            compare(outcome.tone, data.tone)
            verify(signIn.checked)
        }

        function test_theMountRows() {
            const tab = make().tab
            const first = named(tab, "mountSignInRow")
            const second = named(tab, "mountStartUpRow")
            compare(named(first, "rowCaption").text, "\u200EFootage mounts itself each time you open PELK DRIVE signed in. Off, it waits until you press Mount.")
            compare(named(second, "rowCaption").text, "\u200EFootage mounts when you sign in after this computer starts, and PELK DRIVE opens at login so it can. Off, it waits until you press Mount.")
            verify(shown(named(first, "rowDivider")))
            verify(!shown(named(second, "rowDivider")))
        }

        // An English sentence that begins with a right-to-left name still reads from the left.
        function test_aRightToLeftNameKeepsTheSentencesLeftToRight() {
            const tab = make({ name: "صور العائلة", location: disk("قرص الأرشيف") }).tab
            for (const row of ["customRow", "mountSignInRow", "mountStartUpRow"]) {
                const caption = named(named(tab, row), "rowCaption")
                compare(caption.effectiveHorizontalAlignment, Text.AlignLeft, row)
                compare(caption.x, named(named(tab, row), "rowTitle").x, row)
            }
        }

        function test_theFigureCardsSideBySide() {
            const tab = make({ kept: { kind: "loaded", folders: [{ id: "f-1", name: "Raw", bytes: 2 * root.gb }] } }).tab
            const kept = named(tab, "keptCard")
            const cache = named(tab, "cacheCard")
            compare(kept.width, cache.width)
            compare(cache.x, kept.x + kept.width + 16)
            compare(cache.y, kept.y)
            compare(named(named(tab, "keptFigure"), "statValue").text, "2 GB")
            compare(named(named(tab, "keptFigure"), "statLine").text, "in 1 folder")
            compare(named(named(tab, "cacheFigure"), "statValue").text, "8 GB")
            compare(named(named(tab, "cacheFigure"), "statLine").text, "of files you opened")
            compare(tab.clearHelp.text, "Clear 8 GB of cache on this device")
        }

        // In the narrowest window's column the figures' lines stay inside their cards, the swatch
        // beside the figure.
        function test_theFiguresStayInsideNarrowCards() {
            const tab = make({ used: 20 * root.gb }).tab
            tab.width = 420
            waitForRendering(Frame.asked(tab))
            for (const [card, figure] of [["keptCard", "keptFigure"], ["cacheCard", "cacheFigure"]]) {
                const plate = named(named(tab, card), "cardPlate")
                const line = named(named(tab, figure), "statLine")
                const right = line.mapToItem(plate, line.width, 0).x
                verify(right <= plate.width - 16, card + " ends at " + right + " of " + plate.width)
                const swatch = named(named(tab, figure), "statSwatch")
                const value = named(named(tab, figure), "statValue")
                verify(Math.abs(swatch.mapToItem(plate, 0, 4).y - value.mapToItem(plate, 0, value.height / 2).y) < value.height / 2, card)
            }
        }

        function test_theKeptLine_data() {
            return [
                { tag: "unavailable", kept: { kind: "unavailable", sentence: "Later." }, line: "kept offline" },
                { tag: "none", kept: { kind: "loaded", folders: [] }, line: "nothing kept offline" },
                { tag: "two", kept: { kind: "loaded", folders: [{ id: "a", name: "A" }, { id: "b", name: "B" }] }, line: "in 2 folders" },
            ]
        }
        function test_theKeptLine(data) {
            const tab = make({ kept: data.kept }).tab
            compare(named(named(tab, "keptFigure"), "statLine").text, data.line)
        }

        function test_noCacheNothingToClear() {
            const made = make({ used: 0 })
            const key = named(made.tab, "clearCache")
            verify(!key.enabled)
            compare(key.text, "Clear cache")
            // The tag says why, under the pointer, though the button is disabled.
            const help = made.tab.clearHelp
            verify(!help.shown)
            mouseMove(key, key.width / 2, key.height / 2)
            tryVerify(() => help.shown)
            compare(help.text, "There is no cache to clear")
            mouseClick(key)
            compare(made.service.calls, [])
        }

        function test_clearingAServiceThatConfirmsItself() {
            const made = make({}, { confirms: true })
            made.service.script("clearCache", "started", "Clearing 48 GB.")
            made.service.holding = true
            press(made.tab, "clearCache")
            compare(made.service.calls, ["clearCache d-1"])
            verify(confirmer.confirm === null)
            // The service asks in its own way: the key does not wait.
            compare(named(made.tab, "clearCache").text, "Clear cache")
            verify(named(made.tab, "clearCache").enabled)
            made.service.release()
            tryVerify(() => shown(named(made.tab, "tabOutcome")))
        }

        function test_clearingConfirmedOnThePage_data() {
            return [
                { tag: "online", onlooker: {}, extra: [] },
                { tag: "offline", onlooker: { online: false },
                  extra: ["You\u2019re offline, so cleared files can\u2019t download again until you reconnect."] },
            ]
        }
        function test_clearingConfirmedOnThePage(data) {
            const made = make({}, { confirms: false, onlooker: data.onlooker })
            const tab = made.tab
            made.service.script("clearCache", "done", "Cleared 8 GB.")
            made.service.holding = true
            press(tab, "clearCache")
            verify(confirmer.confirm)
            compare(confirmer.confirm.title, "Clear 8 GB of cache for Footage?")
            compare(confirmer.confirm.extra, data.extra)
            compare(confirmer.confirm.verb, "Clear cache")
            compare(made.service.calls, [])
            confirmer.answer("verb")
            compare(made.service.calls, ["clearCache d-1"])
            compare(confirmer.busy, "Clearing\u2026")
            verify(confirmer.confirm)
            const key = named(tab, "clearCache")
            compare(key.text, "Clearing\u2026")
            verify(!key.enabled)
            made.service.release()
            tryVerify(() => confirmer.confirm === null)
            compare(key.text, "Clear cache")
            verify(key.enabled)
            const outcome = named(tab, "tabOutcome")
            verify(shown(outcome))
            compare(outcome.text, "Cleared 8 GB.")
            compare(outcome.tone, "success")
        }

        function test_clearingCancelledOrWithoutAHostDoesNothing() {
            let made = make({}, { confirms: false })
            press(made.tab, "clearCache")
            confirmer.answer("cancel")
            compare(made.service.calls, [])
            compare(named(made.tab, "clearCache").text, "Clear cache")
            made = make({}, { confirms: false, parent: unhosted })
            press(made.tab, "clearCache")
            verify(confirmer.confirm === null)
            compare(made.service.calls, [])
        }

        function test_theKeptFoldersShownFromTheWindowHideOnOnePress() {
            const tab = make({ kept: { kind: "loaded", folders: [{ id: "f-1", name: "Raw", bytes: 2 * root.gb }] } },
                             { showKept: true }).tab
            const key = named(tab, "keptButton")
            compare(key.text, "Hide folders")
            const card = named(tab, "keptListCard")
            verify(shown(card))
            compare(named(card, "cardTitle").text, "Kept offline on this device")
            verify(shown(named(card, "keptRow-f-1")))
            press(tab, "keptButton")
            verify(!shown(card))
            compare(key.text, "Show folders")
            press(tab, "keptButton")
            verify(shown(card))
            compare(key.text, "Hide folders")
        }

        function test_hidingTheListStartsItsFilterAnew() {
            const folders = []
            for (let i = 0; i < 10; ++i) folders.push({ id: "f-" + i, name: "Folder " + i, bytes: root.gb })
            const tab = make({ kept: { kind: "loaded", folders: folders } }, { showKept: true }).tab
            let list = named(tab, "keptOfflineList")
            list.filter = "3"
            press(tab, "keptButton")
            press(tab, "keptButton")
            list = named(tab, "keptOfflineList")
            compare(list.filter, "")
        }

        function test_theTabsPartsStand16Apart() {
            const tab = make({}, { onlooker: { online: false } }).tab
            const parts = partsOf(tab)
            for (let i = 1; i < parts.length; ++i)
                compare(parts[i].y, parts[i - 1].y + parts[i - 1].height + 16, parts[i].objectName)
        }
    }
}
