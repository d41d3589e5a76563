import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.FirstRun
import Pelk.Mounting
import "recorder.js" as R

// The storage, all-set and joined cards: each disk's detail and tone, the lines around the choice
// and the Use key's words, state and tip; the all-set and joined headings, keys and what they call;
// and their geometry (the 40 × 40 disk tiles, 96-wide meters, 48-high member rows). Then the
// first-run view over a stand-in controller: one card type per screen, at its width.
Item {
    id: stage
    width: 700
    height: 1000

    Component { id: storageCard; StorageCard { width: 512 } }
    Component { id: allSetCard; AllSetCard { width: 400 } }
    Component { id: joinedCard; JoinedWelcome { width: 400 } }
    Component { id: actions; FRActions {} }
    Component {
        id: firstRunView
        FirstRunView { width: 1000; height: 1000 }
    }
    // What FirstRunView reads of its controller.
    Component {
        id: standIn
        QtObject {
            property var screen: ({})
            property bool founding: false
        }
    }

    function disk(id, name, external, free, total, unusable) {
        const d = { id: id, name: name, external: external }
        if (free !== undefined) d.free = free
        if (total !== undefined) d.total = total
        if (unusable !== undefined) d.unusable = unusable
        return d
    }
    readonly property string readOnly: "It's read-only, so nothing can be kept on it."

    TestCase {
        name: "FirstRunClosingCards"
        when: windowShown

        function nameOf(item) { return item.Accessible.name }
        function make(component, props) {
            const act = createTemporaryObject(actions, stage)
            const calls = R.record(act)
            const card = createTemporaryObject(component, stage, Object.assign({ act: act }, props))
            verify(card, "the card is made")
            card.forceActiveFocus()
            waitForRendering(Frame.asked(card))
            return { card: card, calls: calls }
        }
        function typed(made, key) {
            made.calls.length = 0
            keyClick(key)
            return made.calls.slice()
        }
        function press(made, title) {
            const found = R.named(made.card, title, nameOf)
            compare(found.length, 1, "one shown key is named " + title)
            made.calls.length = 0
            mouseClick(found[0])
            return made.calls.slice()
        }
        function shownNamed(root, name) {
            const out = []
            function walk(item) {
                if (!item || !item.visible) return
                if (item.objectName === name) out.push(item)
                for (let i = 0; i < item.children.length; ++i) walk(item.children[i])
            }
            walk(root)
            return out
        }
        function rows(made) {
            return R.items(shownNamed(made.card, "diskDetail")).map(t => t.text)
        }
        function bytes(n) { return FirstRunValues.bytesText(n) }
        function storage(thisFree, more) {
            const here = disk("/", "Computer", false, thisFree, 512000000000)
            const s = { usable: [here], unusable: [], thisDevice: here, selected: here, unreadable: false }
            return Object.assign(s, more || {})
        }
        function lineShown(made, name) {
            const line = R.byObjectName(made.card, name)
            return line && line.visible ? line.text : null
        }

        // This computer's disk at the edges of "small" and "nearly full".
        function test_thisDeviceDetail_data() {
            return [
                { tag: "99,999,999,999 free is small", free: 99999999999,
                  detail: bytes(99999999999) + " free. That won't hold most clips.", amber: true, full: false },
                { tag: "100,000,000,000 free is not", free: 100000000000,
                  detail: "This device · " + bytes(100000000000) + " free", amber: false, full: false },
                { tag: "19,999,999,999 free is nearly full", free: 19999999999,
                  detail: bytes(19999999999) + " free. That won't hold most clips.", amber: true, full: true },
                { tag: "20,000,000,000 free is not", free: 20000000000,
                  detail: bytes(20000000000) + " free. That won't hold most clips.", amber: true, full: false },
            ]
        }
        function test_thisDeviceDetail(data) {
            const made = make(storageCard, { storage: storage(data.free) })
            const detail = shownNamed(made.card, "diskDetail")[0]
            compare(detail.text, data.detail)
            const palette = stage.Environment.palette
            compare(String(detail.color), String(data.amber ? palette.signalWarning : palette.ink3), "amber when small")
            compare(lineShown(made, "nearlyFull"), data.full
                    ? "Computer is nearly full. Files you open will stream and nothing will be kept on it until there's room."
                    : null)
            compare(lineShown(made, "plugIn"), "Plug in an external SSD to see it here.")
        }

        function test_recommendation_data() {
            const ext = disk("/media/u/Ext", "Studio SSD", true, 1500000000000, 2000000000000)
            return [
                { tag: "recommended beside a measured disk of this computer", thisFree: 99999999999, ext: ext,
                  detail: "Recommended. It has " + bytes(1500000000000) + " free and Computer has " + bytes(99999999999) + "." },
                { tag: "not while this computer's disk is measured nothing", thisFree: undefined, ext: ext,
                  detail: bytes(1500000000000) + " free" },
            ]
        }
        function test_recommendation(data) {
            const here = disk("/", "Computer", false, data.thisFree, 512000000000)
            const made = make(storageCard, { storage: { usable: [here, data.ext], unusable: [], thisDevice: here,
                                                        selected: data.ext, recommended: data.ext.id } })
            compare(rows(made)[1], data.detail)
            if (data.thisFree === undefined) compare(rows(made)[0], "Measuring…")
            compare(lineShown(made, "plugIn"), null)
            compare(lineShown(made, "externalNote"),
                    "Saves wait on this device's own disk until they upload, whichever disk you pick. "
                    + "Unplugging Studio SSD never loses a save.")
        }

        // Offline files found on a disk: the box across the card, padded 12 on a 12-round wash,
        // its question with the disk and the bytes, and its two keys answering no and yes; without
        // them no box.
        function test_offlineFilesBox() {
            const none = make(storageCard, { storage: storage(300000000000) })
            verify(!R.byObjectName(none.card, "offlineFiles").visible)
            const made = make(storageCard, { storage: storage(300000000000,
                                                              { offlineFiles: { disk: "Studio SSD", bytes: 48200000000 } }) })
            const box = R.byObjectName(made.card, "offlineFiles")
            verify(box.visible)
            compare(box.radius, 12)
            compare(box.width, box.parent.width)
            const line = R.byObjectName(box, "offlineFilesLine")
            compare(line.text, "Use the offline files on Studio SSD (" + bytes(48200000000) + ")? Nothing downloads again.")
            compare(line.mapToItem(box, 0, 0).x, 12)
            compare(line.mapToItem(box, 0, 0).y, 12)
            const yes = R.byObjectName(box, "offlineUse")
            verify(yes.mapToItem(box, 0, yes.height).y <= box.height - 12)
            compare(press(made, "Not now"), [["useOfflineFiles", false]])
            compare(press(made, "Use them"), [["useOfflineFiles", true]])
        }

        // An unusable disk is listed under "Can't be used" only, off, never selected, without meter.
        function test_unusableDisk() {
            const here = disk("/", "Computer", false, 300000000000, 512000000000)
            const old = disk("/media/u/Old", "Archive", true, 1000000000, 500000000000, stage.readOnly)
            const made = make(storageCard, { storage: { usable: [here], unusable: [old], thisDevice: here,
                                                        selected: old, recommended: old.id } })
            const list = R.byObjectName(made.card, "unusableDisks")
            verify(list.visible)
            const row = R.named(list, "Archive, " + stage.readOnly, nameOf)
            compare(row.length, 1)
            verify(!row[0].enabled)
            verify(!row[0].chosen)
            compare(R.byObjectName(row[0], "check").opacity, 0)
            verify(!R.byObjectName(row[0], "meter").visible)
            compare(lineShown(made, "plugIn"), "Plug in an external SSD to see it here.",
                    "an unusable external is no external to pick")
        }

        function test_useKey_data() {
            const here = disk("/", "Computer", false, 300000000000, 512000000000)
            const fresh = disk("/", "This device", false)
            return [
                { tag: "picked and measured", storage: { usable: [here], unusable: [], thisDevice: here, selected: here },
                  title: "Use Computer", on: true, tip: "", ret: [["useDisk"]] },
                { tag: "nothing selected", storage: { usable: [here], unusable: [], thisDevice: here },
                  title: "Use this disk", on: false, tip: "Measuring the disk", ret: [] },
                { tag: "still measuring", storage: { usable: [fresh], unusable: [], thisDevice: fresh, selected: fresh },
                  title: "Use This device", on: false, tip: "Measuring the disk", ret: [] },
                { tag: "waiting for a question", storage: { usable: [here], unusable: [], thisDevice: here, selected: here,
                                                           asking: "Studio SSD" },
                  title: "Use Computer", on: false, tip: "Waiting for Linux", ret: [] },
                { tag: "unreadable with this computer's disk", storage: { usable: [], unusable: [], thisDevice: here,
                                                                       unreadable: true },
                  title: "Use Computer", on: true, tip: "Measuring the disk", ret: [["useDisk"]] },
                { tag: "unreadable with none", storage: { usable: [], unusable: [], unreadable: true },
                  title: "Use this disk", on: false, tip: "Measuring the disk", ret: [] },
            ]
        }
        function test_useKey(data) {
            const made = make(storageCard, { storage: data.storage })
            const key = R.byObjectName(made.card, "primaryKey")
            compare(key.text, data.title)
            compare(key.enabled, data.on)
            compare(key.tooltip, data.tip)
            compare(typed(made, Qt.Key_Return), data.ret, "Return")
            compare(typed(made, Qt.Key_Escape), [], "Escape")
        }

        function test_unreadableHidesTheRows() {
            const here = disk("/", "Computer", false, 300000000000, 512000000000)
            let made = make(storageCard, { storage: { usable: [], unusable: [], thisDevice: here, unreadable: true } })
            compare(lineShown(made, "unreadable"),
                    "We couldn't read your disks. PELK DRIVE will use Computer for now. You can change this later in Settings.")
            compare(lineShown(made, "plugIn"), null)
            compare(shownNamed(made.card, "diskDetail").length, 0)
            made = make(storageCard, { storage: { usable: [], unusable: [], unreadable: true } })
            compare(lineShown(made, "unreadable"),
                    "We couldn't read your disks. PELK DRIVE will use this device's disk for now. "
                    + "You can change this later in Settings.")
        }

        function test_pickingARow() {
            const here = disk("/", "Computer", false, 300000000000, 512000000000)
            const ext = disk("/media/u/Ext", "Studio SSD", true, 1500000000000, 2000000000000)
            const made = make(storageCard, { storage: { usable: [here, ext], unusable: [], thisDevice: here, selected: here } })
            compare(press(made, "Studio SSD, " + bytes(1500000000000) + " free"), [["pick", "/media/u/Ext"]])
        }

        // The tiles and meters at their sizes; a meter's fill and its words.
        function test_diskRowGeometry() {
            const here = disk("/", "Computer", false, 19000000000, 512000000000)
            const ext = disk("/media/u/Ext", "Studio SSD", true, 1500000000000, 2000000000000)
            const made = make(storageCard, { storage: { usable: [here, ext], unusable: [], thisDevice: here, selected: ext } })
            const tiles = shownNamed(made.card, "tile")
            compare(tiles.length, 2)
            for (const t of tiles) {
                compare(t.width, 40)
                compare(t.height, 40)
                compare(t.radius, 8)
            }
            const meters = shownNamed(made.card, "meter")
            compare(meters.length, 2)
            for (const m of meters) compare(m.width, 96)
            const palette = stage.Environment.palette
            compare(String(meters[0].tint), String(palette.signalWarning), "96 % full is amber")
            compare(meters[0].Accessible.name, "96 percent full")
            compare(String(meters[1].tint), String(palette.ink3), "25 % full is not")
            compare(meters[1].Accessible.name, "25 percent full")
        }

        function test_allSet_data() {
            const ext = "Studio SSD"
            return [
                { tag: "one drive, no disk", allSet: { drive: "Footage", more: 0, colour: "Cobalt", canMake: false },
                  title: "You are all set.", lead: "Footage is ready in Files.", keys: ["Open in Files", "Show me around"],
                  ret: [["openFinder"]] },
                { tag: "a negative more reads as none", allSet: { drive: "Footage", more: -3, canMake: false },
                  title: "You are all set.", lead: "Footage is ready in Files.", keys: ["Open in Files", "Show me around"],
                  ret: [["openFinder"]] },
                { tag: "one more, a disk unmeasured", allSet: { drive: "Footage", more: 1, disk: ext, canMake: true },
                  title: "You are all set.", lead: "Footage and 1 more drive are ready in Files. It keeps its files on Studio SSD.",
                  keys: ["Open in Files", "Show me around"], ret: [["openFinder"]] },
                { tag: "more, a measured disk", allSet: { drive: "Footage", more: 2, disk: ext, free: 1500000000000 },
                  title: "You are all set.",
                  lead: "Footage and 2 more drives are ready in Files. It keeps its files on Studio SSD ("
                        + FirstRunValues.bytesText(1500000000000) + " free).",
                  keys: ["Open in Files", "Show me around"], ret: [["openFinder"]] },
                { tag: "no drive, nothing to make", allSet: { more: 0, canMake: false },
                  title: "You are all set.", lead: "Your drives show up here as soon as someone adds you to one.",
                  keys: ["Done", "Show me around"], ret: [["carryOn"]] },
                { tag: "no drive, one to make", allSet: { more: 0, canMake: true },
                  title: "You are all set.", lead: "Make your first drive to begin.",
                  keys: ["Make a drive", "Show me around"], ret: [["makeDrive"]] },
                { tag: "founded, no drive", allSet: { more: 0, canMake: false, founded: "Studio Nord" },
                  title: "Studio Nord is ready.", lead: "You're signed in. Make your first drive to begin.",
                  keys: ["Make a drive", "Show me around"], ret: [["makeDrive"]] },
            ]
        }
        function test_allSet(data) {
            const made = make(allSetCard, { allSet: data.allSet, pitch: DriveColours.source("Pitch") })
            compare(R.byObjectName(made.card, "title").text, data.title)
            compare(R.byObjectName(made.card, "lead").text, data.lead)
            compare(R.keyTitles(made.card, nameOf), data.keys)
            compare(typed(made, Qt.Key_Return), data.ret, "Return")
            compare(typed(made, Qt.Key_Escape), [], "Escape")
            compare(press(made, "Show me around"), [["showAround"]])
        }

        // The drives as the controller lists them, each with its live mount: the card names the
        // first mounted one, counts only mounted ones, and follows a mount that ends while it shows.
        Component { id: mountOf; QtObject { property bool mounted: false } }
        function listed(mountedAt) {
            return [["Photos", "Cobalt"], ["Atelier", "Ember"], ["Notes", "Sage"]].map((d, i) => ({
                name: d[0], colour: d[1], mount: createTemporaryObject(mountOf, stage, { mounted: mountedAt.includes(i) })
            }))
        }
        function test_allSetFollowsTheMounts_data() {
            const disk = " It keeps its files on Studio SSD."
            return [
                { tag: "none of three mounted", mounted: [], colour: "Cobalt",
                  lead: "Photos shows in Files once it\u2019s mounted." + disk,
                  then: 0, after: "Photos is ready in Files." + disk },
                { tag: "the second of three mounted", mounted: [1], colour: "Ember",
                  lead: "Atelier is ready in Files." + disk,
                  then: 2, after: "Atelier and 1 more drive are ready in Files." + disk },
                { tag: "two of three mounted", mounted: [0, 2], colour: "Cobalt",
                  lead: "Photos and 1 more drive are ready in Files." + disk,
                  then: 1, after: "Photos and 2 more drives are ready in Files." + disk },
            ]
        }
        function test_allSetFollowsTheMounts(data) {
            const drives = listed(data.mounted)
            const made = make(allSetCard, { allSet: { drive: "Photos", more: 2, colour: "Cobalt", disk: "Studio SSD",
                                                      canMake: true, drives: drives },
                                            pitch: DriveColours.source("Pitch") })
            const lead = R.byObjectName(made.card, "lead")
            compare(lead.text, data.lead)
            compare(String(made.card.driveArt), String(DriveColours.source(data.colour)), "the named drive's colour lands")
            compare(R.keyTitles(made.card, nameOf), ["Open in Files", "Show me around"])
            // A mount ends while the card shows.
            drives[data.then].mount.mounted = true
            compare(lead.text, data.after)
            compare(made.card.driveArt, DriveColours.source(made.card.named.colour))
            // And one is let go again.
            drives[data.then].mount.mounted = false
            compare(lead.text, data.lead)
        }
        function test_allSetWithNoDriveListed() {
            const made = make(allSetCard, { allSet: { more: 0, canMake: true, drives: [] }, pitch: DriveColours.source("Pitch") })
            compare(R.byObjectName(made.card, "lead").text, "Make your first drive to begin.")
            compare(R.keyTitles(made.card, nameOf), ["Make a drive", "Show me around"])
        }

        function test_joined_data() {
            return [
                { tag: "loading", joined: { case: "loading", org: "Acme" }, title: "You joined Acme.", lead: "",
                  keys: ["Getting your drives"], presses: [[]], ret: [], esc: [], colours: [] },
                { tag: "member without drives", joined: { case: "member", org: "Acme", drives: [] },
                  title: "You joined Acme.", lead: "Your drive is ready in Files.",
                  keys: ["Open in Files", "Show me around"], presses: [["openFinder"], ["showAround"]],
                  ret: [["openFinder"]], esc: [], colours: [] },
                { tag: "member of two", joined: { case: "member", org: "Acme", drives: ["Footage", "Grade"] },
                  title: "You joined Acme.", lead: "Footage and 1 more drive are ready in Files.",
                  keys: ["Open in Files", "Show me around"], presses: [["openFinder"], ["showAround"]],
                  ret: [["openFinder"]], esc: [], colours: ["Cobalt", "Ember"] },
                { tag: "member of four", joined: { case: "member", org: "Acme", drives: ["Footage", "Grade", "Sound", "Stills"] },
                  title: "You joined Acme.", lead: "Footage and 3 more drives are ready in Files.",
                  keys: ["Open in Files", "Show me around"], presses: [["openFinder"], ["showAround"]],
                  ret: [["openFinder"]], esc: [], colours: ["Cobalt", "Ember", "Olive", "Cobalt"] },
                { tag: "guest", joined: { case: "guest", drive: "Footage", until: "Mar 5 at 2:05 PM" },
                  title: "Welcome, guest.", lead: "You can open Footage until Mar 5 at 2:05 PM.",
                  keys: ["Open in Files"], presses: [["openFinder"]], ret: [["openFinder"]], esc: [], colours: [] },
                { tag: "offline", joined: { case: "offline", org: "Acme" }, title: "You joined Acme.", lead: "",
                  keys: ["Show me around"], presses: [["showAround"]], ret: [], esc: [], colours: [] },
                { tag: "withdrawn", joined: { case: "withdrawn", inviter: "Ana" }, title: "This invite is no longer valid.",
                  lead: "Ask Ana to send a new one. Nothing was set up on this device.",
                  keys: ["Contact Ana", "Close"], presses: [["contact"], ["cancel"]], ret: [["contact"]],
                  esc: [["cancel"]], colours: [] },
            ]
        }
        function test_joined(data) {
            const made = make(joinedCard, { joined: data.joined, pitch: DriveColours.source("Pitch") })
            compare(R.byObjectName(made.card, "title").text, data.title)
            const lead = R.byObjectName(made.card, "lead")
            compare(lead.visible ? lead.text : "", data.lead)
            compare(R.keyTitles(made.card, nameOf), data.keys)
            compare(lineShown(made, "offline"), data.joined.case === "offline"
                    ? "You're offline. Your drives appear when you reconnect." : null)
            compare(typed(made, Qt.Key_Return), data.ret, "Return")
            compare(typed(made, Qt.Key_Escape), data.esc, "Escape")
            for (let i = 0; i < data.keys.length; ++i)
                compare(press(made, data.keys[i]), data.presses[i].length ? [data.presses[i]] : [], data.keys[i])
            const driveRows = shownNamed(made.card, "driveRow")
            compare(driveRows.map(r => r.colour), data.colours)
            for (const r of driveRows) {
                compare(r.height, 48)
                compare(R.byObjectName(r, "driveArt").width, 32)
                compare(R.byObjectName(r, "driveArt").image, DriveColours.source(r.colour))
            }
            compare(R.byObjectName(made.card, "back") ? R.byObjectName(made.card, "back").visible : false, false,
                    "no back key")
        }

        // The view picks one card type per screen, at the screen's width, with the rail's step.
        function test_oneCardPerScreen_data() {
            const here = disk("/", "Computer", false, 300000000000, 512000000000)
            return [
                { tag: "storage", screen: { kind: "storage", step: "storage", width: 512,
                                            value: { usable: [here], unusable: [], thisDevice: here, selected: here } },
                  card: "StorageCard", width: 512 },
                { tag: "all set", screen: { kind: "allSet", step: "", width: 400, value: { drive: "Footage", more: 0 } },
                  card: "AllSetCard", width: 400 },
                { tag: "joined", screen: { kind: "joined", step: "", width: 400, value: { case: "guest", drive: "D", until: "x" } },
                  card: "JoinedWelcome", width: 400 },
                { tag: "approved", screen: { kind: "approved", step: "approval", width: 400, value: { org: "Acme" } },
                  card: "ApprovedCard", width: 400 },
                { tag: "door", screen: { kind: "door", step: "signIn", width: 400, value: {} },
                  card: "DoorCard", width: 400 },
            ]
        }
        function test_oneCardPerScreen(data) {
            const live = createTemporaryObject(standIn, stage, { screen: data.screen })
            const view = createTemporaryObject(firstRunView, stage, { live: live })
            verify(view)
            waitForRendering(Frame.asked(view))
            compare(view.cardWidth, data.width)
            const cards = ["DoorCard", "BrowserCard", "NotInvitedCard", "WaitingCard", "ApprovedCard", "WhoCard",
                           "NameCard", "StorageCard", "AllSetCard", "JoinedWelcome"]
            const found = []
            function walk(item) {
                if (!item || !item.visible) return
                const type = String(item).split("_QML")[0].split("(")[0]
                if (cards.indexOf(type) >= 0) found.push(type)
                for (let i = 0; i < item.children.length; ++i) walk(item.children[i])
            }
            walk(view)
            compare(found, [data.card])
        }
    }
}
