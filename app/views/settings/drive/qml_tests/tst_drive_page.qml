import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// A drive's settings page over the scripted service: the tabs each person is offered and the tab
// drawn, the header, the General tab's three cards and what stands around them, the name rules
// and the save, the colour picks and their line (the 12-second wait ended by the test),
// "Show in Files", the On this device tab opened choosing a disk or showing the kept folders, and
// a person shown from the Access tab asked of the places.
Item {
    id: root
    width: 1100
    height: 800
    Environment.motionStill: true

    Component {
        id: sceneOf
        DriveScene {}
    }
    Component {
        id: pageOf
        DriveSettingsPage { anchors.fill: parent }
    }
    // Places that keep the drive's tab, as the window's navigator does: a pick is asked of them.
    Component {
        id: keptTabPlacesOf
        QtObject {
            property string driveTab: "device"
            property var asked: []
            function backToFiles() {}
            function viewNamed(name) { return "" }
            function askDriveTab(tab) { asked = asked.concat([tab]); driveTab = tab }
        }
    }

    // Places on the Access tab whose named view is the People module's, as the window's are; the
    // people they are asked to show on the Team page are kept.
    Component {
        id: accessPlacesOf
        QtObject {
            property string driveTab: "access"
            property var opened: []
            function backToFiles() {}
            function askDriveTab(tab) { driveTab = tab }
            function viewNamed(name) {
                return name === "DriveAccessTab" ? "qrc:/qt-project.org/imports/Pelk/People/DriveAccessTab.qml" : ""
            }
            function openPerson(person) { opened = opened.concat([person]) }
        }
    }

    TestCase {
        name: "DriveSettingsPage"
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
        function named(page, name) {
            const found = findNamed(page, name)
            verify(found, name)
            return found
        }
        function shown(item) {
            for (let i = item; i; i = i.parent)
                if (!i.visible) return false
            return true
        }
        function make(fields, onlooker) {
            const scene = createTemporaryObject(sceneOf, root, { fields: fields, onlooker: onlooker || {} })
            const page = createTemporaryObject(pageOf, root, { places: scene.places, live: scene.live })
            verify(page)
            waitForRendering(Frame.asked(page))
            return { scene: scene, page: page }
        }
        function tabTitles(page) {
            return page.drive.tabs(page.role).map(t => t.title)
        }
        function typeName(page, text) {
            const field = named(page, "nameField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (const c of text) keyClick(c)
        }
        function lineOf(page, name) { return named(page, name).text }

        function test_tabsByRoleAndTheShownTab_data() {
            return [
                { tag: "owner", role: "owner", fields: {}, asked: "danger",
                  titles: ["General", "On this device", "Access", "Danger zone"], shownTab: "danger" },
                { tag: "member asking for the danger zone", role: "member", fields: {}, asked: "danger",
                  titles: ["General", "On this device", "Access"], shownTab: "general" },
                { tag: "owner on a shared drive", role: "owner", fields: { sharedBy: "Northwind" }, asked: "danger",
                  titles: ["General", "On this device", "Access"], shownTab: "general" },
                { tag: "owner who is a guest", role: "owner", fields: { isGuest: true }, asked: "access",
                  titles: ["General", "On this device", "Access"], shownTab: "access" },
            ]
        }
        function test_tabsByRoleAndTheShownTab(data) {
            const made = make(data.fields, { role: data.role })
            const page = made.page
            page.tab = data.asked
            compare(tabTitles(page), data.titles)
            compare(page.shownTab, data.shownTab)
            compare(named(page, "driveTabs").selection, data.shownTab)
            verify(page.identity.endsWith("-" + data.shownTab), page.identity)
        }

        function test_aTabRowSelectsItsTab() {
            const page = make({}, { role: "owner" }).page
            mouseClick(named(page, "placeNavRow1"))
            compare(page.tab, "device")
            compare(named(page, "pageHeader").line, "Only this device")
            compare(named(page, "pageHeader").lineSymbol, "laptopcomputer")
            verify(shown(named(page, "driveStorageCard")))
            mouseClick(named(page, "placeNavRow0"))
            compare(named(page, "pageHeader").line, "Shared settings: changes apply to everyone on Footage")
            compare(named(page, "pageHeader").lineSymbol, "person.2")
        }

        // A person's row on the Access tab (its chevron, or Show … on Team in its menu) asks the
        // tab to show them; the page hands that to the places, which take the window to the team.
        function test_aPersonShownFromTheAccessTabIsAskedOfThePlaces() {
            const scene = createTemporaryObject(sceneOf, root, { fields: { myAccess: "manage" }, onlooker: { role: "owner" } })
            const places = createTemporaryObject(accessPlacesOf, root)
            const page = createTemporaryObject(pageOf, root, { places: places, live: scene.live })
            waitForRendering(Frame.asked(page))
            compare(page.shownTab, "access")
            const tab = named(page, "driveAccessTab")
            tab.controller.openPerson("id_ana")
            compare(places.opened, ["id_ana"])
            tab.controller.openPerson("id_bo")
            compare(places.opened, ["id_ana", "id_bo"])
        }

        function test_theTabIsThePlacesAndAPickIsAskedOfThem() {
            const scene = createTemporaryObject(sceneOf, root, { fields: {}, onlooker: { role: "owner" } })
            const places = createTemporaryObject(keptTabPlacesOf, root)
            const page = createTemporaryObject(pageOf, root, { places: places, live: scene.live })
            waitForRendering(Frame.asked(page))
            compare(page.shownTab, "device")
            verify(shown(named(page, "driveStorageCard")))
            mouseClick(named(page, "placeNavRow0"))
            compare(places.asked, ["general"])
            compare(page.shownTab, "general")
            // Another place asks for the device tab again (Settings › Storage's Change): the page follows.
            places.driveTab = "device"
            compare(page.shownTab, "device")
            compare(named(page, "driveTabs").selection, "device")
        }

        // Opened to choose a disk and to show the kept folders, the On this device tab starts so.
        function test_theDeviceTabStartsAsThePageWasOpened_data() {
            return [
                { tag: "as usual", choosing: false, showKept: false },
                { tag: "choosing a disk, the kept folders shown", choosing: true, showKept: true },
            ]
        }
        function test_theDeviceTabStartsAsThePageWasOpened(data) {
            const scene = createTemporaryObject(sceneOf, root, { fields: { appDefault: "Home", keptFolders: 0 } })
            const places = createTemporaryObject(keptTabPlacesOf, root)
            const page = createTemporaryObject(pageOf, root, { places: places, live: scene.live,
                                                               choosingDisk: data.choosing, showKept: data.showKept })
            waitForRendering(Frame.asked(page))
            compare(shown(named(page, "diskChoice")), data.choosing)
            compare(shown(named(page, "keptListCard")), data.showKept)
        }

        function test_aSharedDrivesHeader() {
            const page = make({ sharedBy: "Northwind", isGuest: true, myAccess: "view" }, { role: "guest" }).page
            const header = named(page, "pageHeader")
            compare(header.line, "Shared by Northwind")
            compare(header.lineSymbol, "person.crop.circle.badge.checkmark")
            verify(shown(named(page, "sharerMarks")))
            compare(named(page, "backButton").Accessible.name, "Back to Footage")
        }

        function test_backLeavesTheDrivesSettings() {
            const made = make({}, {})
            mouseClick(named(made.page, "backButton"))
            compare(made.scene.backs, 1)
        }

        // The loading card (even for a guest) and the "In Files" card, nothing else.
        function test_whileTheTeamLoads_data() {
            return [
                { tag: "the drive's team loading", fields: { teamLoading: true, myAccess: "edit" }, onlooker: {} },
                { tag: "the team not loaded", fields: { myAccess: "edit" }, onlooker: { teamLoaded: false } },
                { tag: "a guest", fields: { teamLoading: true, isGuest: true, myAccess: "view" }, onlooker: {} },
            ]
        }
        function test_whileTheTeamLoads(data) {
            const page = make(data.fields, data.onlooker).page
            verify(findNamed(page, "card:loading"))
            verify(shown(named(page, "artworkPlaceholder")))
            verify(!findNamed(page, "nameSection"))
            verify(!findNamed(page, "guestLine"))
            verify(!shown(named(page, "managersLine")))
            verify(shown(named(page, "inFilesCard")))
        }

        // The present time of the Guest cards below, and a moment some days after it.
        readonly property var seen: new Date(2026, 0, 10, 12, 0)
        function daysOn(days) { return seen.getTime() + days * 86400000 }

        function test_theGuestCard_data() {
            return [
                { tag: "shared, with a level, ending in 3 days",
                  fields: { isGuest: true, sharedBy: "W", myAccess: "view", guestEnds: daysOn(3) },
                  line: "W shared this drive with you. You have Can view.", chip: "Can view", symbol: "eye",
                  ends: "3 days left", amber: true },
                { tag: "editing, ending in 9 days", fields: { isGuest: true, myAccess: "edit", guestEnds: daysOn(9) },
                  line: "You have Can edit.", chip: "Can edit", symbol: "pencil", ends: "9 days left", amber: false },
                { tag: "ended", fields: { isGuest: true, myAccess: "view", guestEnds: daysOn(-1) },
                  line: "You have Can view.", chip: "Can view", symbol: "eye", ends: "Ended", amber: true },
                { tag: "no sharer, no level, no end", fields: { isGuest: true }, line: "", chip: "", ends: "" },
            ]
        }
        function test_theGuestCard(data) {
            const page = make(data.fields, { role: "guest" }).page
            named(page, "driveGeneralTab").now = seen
            compare(lineOf(page, "guestLine"), data.line)
            compare(lineOf(page, "guestName"), "Footage")
            const chip = named(page, "accessChip")
            compare(shown(chip), data.chip !== "")
            if (data.chip !== "") {
                compare(chip.title, data.chip)
                compare(chip.symbol, data.symbol)
                // A Guest picks no level here: the chip is read-only.
                verify(!chip.menu)
            }
            const ends = named(page, "endsChip")
            compare(shown(ends), data.ends !== "")
            if (data.ends !== "") {
                compare(ends.text, data.ends)
                compare(ends.amber, data.amber)
                verify(ends.tip.startsWith("Access ends "), ends.tip)
            }
            verify(!findNamed(page, "nameSection"))
        }

        function test_aMemberSeesTheNameAndColourReadOnly() {
            const page = make({ myAccess: "edit", colour: "forest", managers: ["A", "B", "C"] }, { role: "member" }).page
            verify(shown(named(page, "readOnlyName")))
            verify(!shown(named(page, "nameRow")))
            verify(!shown(named(page, "colourGrid")))
            const tile = named(page, "readOnlyTile")
            verify(shown(tile))
            verify(!tile.enabled)
            verify(tile.selected)
            compare(tile.colour, "forest")
            compare(lineOf(page, "managersLine"), "A, B and C manage this drive. Ask them to change it.")
            // The live service offers no "Ask a manager".
            compare(named(page, "managersLine").action, "")
        }

        function test_theManagersLineAndTheOfflineLine_data() {
            return [
                { tag: "editor online, no managers", access: "edit", online: true, managers: true,
                  line: "Owners and Admins manage this drive. Ask them to change it.", offline: false },
                { tag: "no level known", access: "", online: true, managers: true,
                  line: "Owners and Admins manage this drive. Ask them to change it.", offline: false },
                { tag: "a manager", access: "manage", online: true, managers: false, offline: false },
                { tag: "editor offline", access: "edit", online: false, managers: false, offline: true },
            ]
        }
        function test_theManagersLineAndTheOfflineLine(data) {
            const fields = data.access !== "" ? { myAccess: data.access } : {}
            const page = make(fields, { online: data.online }).page
            compare(shown(named(page, "managersLine")), data.managers)
            if (data.managers) compare(lineOf(page, "managersLine"), data.line)
            compare(shown(named(page, "offlineLine")), data.offline)
            if (data.offline) compare(lineOf(page, "offlineLine"), "Offline. Nothing loaded yet.")
        }

        function test_askingAManagerWhereTheServiceCan() {
            const made = make({ myAccess: "edit" }, {})
            made.scene.service.soonNames = []
            made.scene.service.script("askManager", "started", "Asked the managers.")
            const line = named(made.page, "managersLine")
            compare(line.action, "Ask a manager")
            line.run()
            compare(made.scene.service.calls, ["askManager d-1"])
            tryVerify(() => made.page.outcome !== null && made.page.outcome.sentence === "Asked the managers.", 60000)
        }

        function test_theNameRules_data() {
            return [
                { tag: "a slash and a colon, with spaces around", typed: "  Team: Photos/2024  ",
                  problem: "Names can\u2019t contain / or :. Try Team- Photos-2024.", save: false },
                { tag: "spaces only", typed: "   ", problem: "Give the drive a name", save: false },
                { tag: "back to the drive's name", typed: "Footage", problem: "", save: false,
                  help: "Type a new name to save it" },
                { tag: "a new name", typed: "Raw cuts", problem: "", save: true, help: "Save the new name" },
            ]
        }
        function test_theNameRules(data) {
            const page = make({ myAccess: "manage" }, {}).page
            typeName(page, data.typed)
            compare(page.name, data.typed)
            const problem = named(page, "nameProblem")
            compare(shown(problem), data.problem !== "")
            if (data.problem !== "") compare(problem.text, data.problem)
            compare(named(page, "saveName").enabled, data.save)
            const general = named(page, "driveGeneralTab")
            compare(general.saveHelp, data.help || data.problem)
        }

        function test_a65thCharacterIsNotKept() {
            const page = make({ myAccess: "manage", name: "" }, {}).page
            typeName(page, "a".repeat(65))
            compare(page.name, "a".repeat(64))
            compare(named(page, "nameField").text, "a".repeat(64))
            compare(lineOf(page, "nameCount"), "64 / 64")
        }

        function test_aSaveTrimsTheNameAndClearsTheFieldOnceDone() {
            const made = make({ myAccess: "manage" }, {})
            const page = made.page
            made.scene.service.holding = true
            made.scene.service.script("renameDrive", "done", "Saved. Everyone sees Raw cuts.")
            typeName(page, " Raw cuts ")
            keyClick(Qt.Key_Return)
            compare(made.scene.service.calls, ["renameDrive d-1 Raw cuts"])
            compare(named(page, "saveName").text, "Saving\u2026")
            verify(!named(page, "saveName").enabled)
            made.scene.service.release()
            tryCompare(page, "saving", false, 60000)
            compare(page.name, null)
            compare(named(page, "outcomeLine").text, "Saved. Everyone sees Raw cuts.")
            compare(named(page, "outcomeLine").tone, "success")
        }

        function test_aRefusedSaveKeepsWhatWasTyped() {
            const made = make({ myAccess: "manage" }, {})
            const page = made.page
            made.scene.service.script("renameDrive", "offline", "Not saved. You\u2019re offline. Your change is kept here.")
            typeName(page, "Raw cuts")
            mouseClick(named(page, "saveName"))
            tryCompare(page, "saving", false, 60000)
            compare(page.name, "Raw cuts")
            compare(named(page, "nameField").text, "Raw cuts")
            compare(named(page, "outcomeLine").text, "Not saved. You\u2019re offline. Your change is kept here.")
            compare(named(page, "outcomeLine").tone, "quiet")
        }

        function test_movingBetweenTabsKeepsTheTypedNameAndTheOutcome() {
            const made = make({ myAccess: "manage" }, {})
            const page = made.page
            made.scene.service.script("renameDrive", "failed", "Not saved.")
            typeName(page, "Raw cuts")
            mouseClick(named(page, "saveName"))
            tryCompare(page, "saving", false, 60000)
            page.tab = "device"
            verify(!findNamed(page, "nameField"))
            page.tab = "general"
            compare(named(page, "nameField").text, "Raw cuts")
            compare(named(page, "outcomeLine").text, "Not saved.")
            compare(named(page, "driveScroll").contentY, 0)
        }

        function test_aPickIsAppliedThenSavedOrStopped() {
            const made = make({ myAccess: "manage", colour: "pitch" }, {})
            const page = made.page
            compare(lineOf(page, "colourHint"), "Every device that mounts Footage shows this colour in Files.")
            // A screen reader hears the colour's words, not its identifier.
            compare(named(page, "colourTile:babyblue").Accessible.name, "Colour baby blue")
            mouseClick(named(page, "colourTile:forest"))
            compare(made.scene.service.calls, ["setColour d-1 forest"])
            tryCompare(page, "colourPicks", 1, 60000)
            compare(lineOf(page, "colourLine"), "Applying forest\u2026")
            verify(named(page, "colourTile:forest").selected)
            verify(!shown(named(page, "colourHint")))

            // The drive wears it.
            made.scene.fields = { myAccess: "manage", colour: "forest" }
            compare(lineOf(page, "colourLine"), "Saved. Every device that mounts Footage shows forest in Files.")
            compare(named(page, "colourLine").tone, "success")

            // Another pick that never arrives: once the wait is over it was not applied.
            mouseClick(named(page, "colourTile:ember"))
            tryCompare(page, "colourPicks", 2, 60000)
            compare(lineOf(page, "colourLine"), "Applying ember\u2026")
            verify(!page.colourBegun)
            page.colourWait.triggered()
            compare(lineOf(page, "colourLine"),
                    "ember wasn\u2019t applied: the change stopped before it finished. Pick it again to try again.")
            compare(named(page, "colourLine").tone, "warning")
            verify(named(page, "colourTile:forest").selected)
        }

        function test_theDrivesBusyApplyingBeginsThePick() {
            const made = make({ myAccess: "manage", colour: "pitch" }, {})
            const page = made.page
            mouseClick(named(page, "colourTile:forest"))
            tryCompare(page, "colourPicks", 1, 60000)
            made.scene.fields = { myAccess: "manage", colour: "pitch", colourBusy: true }
            verify(page.colourBegun)
            compare(lineOf(page, "colourLine"), "Applying forest\u2026")
            // Picks wait while the drive applies a colour.
            mouseClick(named(page, "colourTile:ember"))
            compare(made.scene.service.calls, ["setColour d-1 forest"])
            made.scene.fields = { myAccess: "manage", colour: "pitch", colourLine: "Could not set the icon." }
            compare(lineOf(page, "colourLine"), "Could not set the icon.")
            compare(named(page, "colourLine").tone, "warning")
            verify(named(page, "colourTile:pitch").selected)
        }

        function test_pickingTheColourShownDoesNothing() {
            const made = make({ myAccess: "manage", colour: "pitch" }, {})
            mouseClick(named(made.page, "colourTile:pitch"))
            compare(made.scene.service.calls, [])
        }

        function test_aRefusedPickPutsTheTilesBack() {
            const made = make({ myAccess: "manage", colour: "pitch" }, {})
            const page = made.page
            made.scene.service.script("setColour", "failed", "The drive is busy. Try again in a moment.")
            mouseClick(named(page, "colourTile:forest"))
            tryVerify(() => page.outcome !== null, 60000)
            compare(page.picked, null)
            compare(page.colourPicks, 0)
            verify(named(page, "colourTile:pitch").selected)
            compare(named(page, "outcomeLine").text, "The drive is busy. Try again in a moment.")
            compare(named(page, "outcomeLine").tone, "warning")
        }

        function test_showInFiles_data() {
            return [
                { tag: "mounted", mounted: true, line: "In Files\u2019 sidebar, with its colour as the icon." },
                { tag: "not mounted", mounted: false,
                  line: "In Files\u2019 sidebar once it\u2019s mounted. Show in Files mounts it." },
            ]
        }
        function test_showInFiles(data) {
            const made = make({ mounted: data.mounted }, {})
            compare(lineOf(made.page, "inFilesLine"), data.line)
            made.scene.service.mountRefusal = "That drive isn\u2019t on this device."
            mouseClick(named(made.page, "showInFiles"))
            compare(made.scene.service.calls, ["mountThen d-1"])
            compare(named(made.page, "outcomeLine").text, "That drive isn\u2019t on this device.")
            compare(named(made.page, "outcomeLine").tone, "warning")
        }
    }
}
