import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing
import Pelk.Tray
import "../../../../updates/views/testing/views"
import "../../../../updates/views/testing/views/Surfaces.js" as S

// The window's root with its sheets over a scripted window and daemon, headless under reduce
// motion: a versions subject brings up the versions sheet over a controller made for its drive,
// which reads the list; another path starts afresh; Escape and a tap on the scrim close it, the
// sheet keeping what it showed while it goes and starting afresh when opened again; over an
// open transfers tray Escape closes the sheet alone; a versions subject whose drive is not listed
// shows nothing; the share and invite sheets come from their own modules and the transfer sheet stands
// as an empty panel on the scrim, each view looked for by name in the sheets' own modules. An offer's what's-new sheet, while the offer has it
// open, comes up over the versions sheet and takes Escape, over an open transfers tray too; the
// versions sheet waits beneath.
TestCase {
    id: test
    name: "Sheets"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    readonly property var studio: ({ id: "d-1", name: "Studio", socketName: "drive-aaaaaaaa.sock", mountPath: "/Volumes/pelk/d-1" })

    Component {
        id: rootOf
        MainWindowRoot {
            id: r
            width: 1280
            height: 800
            Environment.reduceMotion: true
            property alias scripted: scripted
            property alias nav: navigation
            ScriptedSheets { id: scripted; drives: [test.studio] }
            RecordingShellActions { id: recorder }
            view: QtObject {
                readonly property bool showsFirstRun: false
                readonly property QtObject previews: null
                readonly property QtObject player: null
                readonly property QtObject sheets: scripted.sheets
                readonly property MainWindowShell shell: MainWindowShell {
                    state: MainWindowState { id: navigation }
                    actions: recorder.make(false)
                    page: ({ drive: { id: "d-1", name: "Studio", colour: "cobalt", mounted: true }, trail: [], phase: "loaded",
                             items: [MainWindowValues.item({ id: 1, name: "clip.mov" })], picked: "list" })
                    drives: [{ id: "d-1", name: "Studio", colour: "cobalt", mounted: true }]
                    transfers: [TrayValues.transfer({ drive: "d-1", fileID: 1, size: 100, local: 100, owed: 50, flags: 0x10,
                                                      path: "/clip.mov" })]
                }
                readonly property QtObject alerts: null
                readonly property QtObject places: null
                readonly property string chooseCopyTitle: ""
                signal chooseCopyAsked()
                signal chooseCopyFolderAsked()
                function appeared() {}
                function disappeared() {}
                function firstRunSignIn() {}
                function copyChosen(urls) {}
                function chooseCopyCancelled() {}
            }
        }
    }

    Component { id: offerOf; StandInOffer { sheet: ({}) } }

    function make() {
        const r = createTemporaryObject(rootOf, test)
        verify(r)
        waitForRendering(Frame.asked(r))
        return r
    }
    function slotOf(r) {
        const slot = findChild(r, "sheetSlot")
        verify(slot)
        return slot
    }
    // What the sheet slot draws once the scrim has settled in or out.
    function settled(r, up) {
        tryVerify(function() { return (slotOf(r).item !== null) === up && (!up || slotOf(r).item.shown === 1) })
    }
    function versionsIn(r) { return findChild(slotOf(r).item, "versionsSheet") }

    function test_a_versions_subject_brings_up_its_sheet() {
        const r = make()
        compare(slotOf(r).item, null)
        r.scripted.showVersions("Studio", "d-1", "/Film/clip.mov", false)
        settled(r, true)
        const sheet = versionsIn(r)
        verify(sheet)
        compare(sheet.controller, r.scripted.sheets.versions)
        compare(sheet.controller.path, "/Film/clip.mov")
        compare(sheet.mounted, true)
        // The sheet read the list as it came up, through the controller made for the drive.
        compare(r.scripted.daemon.waiting, 1)
        compare(findChild(sheet, "sheetTitle").text, "clip.mov")
        const glass = findChild(r, "sheetGlass")
        compare(glass.width, 640)
        compare(glass.x, (1280 - 640) / 2)
        // Another file: a sheet of its own, reading afresh.
        r.scripted.showVersions("Studio", "d-1", "/Film/reel.mov", false)
        tryVerify(function() { return versionsIn(r) !== null && versionsIn(r).controller.path === "/Film/reel.mov" })
        compare(findChild(versionsIn(r), "sheetTitle").text, "reel.mov")
        compare(r.scripted.daemon.waiting, 2)
    }

    function test_escape_or_a_tap_on_the_scrim_closes_it_data() {
        return [{ tag: "Escape", key: true }, { tag: "a tap outside", key: false }]
    }
    function test_escape_or_a_tap_on_the_scrim_closes_it(data) {
        const r = make()
        r.scripted.showVersions("Studio", "d-1", "/Film/clip.mov", false)
        settled(r, true)
        // A tap on the sheet stays with it.
        mouseClick(r, 640, 400)
        compare(r.scripted.sheets.sheet, "versions")
        if (data.key) keyClick(Qt.Key_Escape)
        else mouseClick(r, 40, 400)
        compare(r.scripted.sheets.sheet, "")
        settled(r, false)
        compare(r.nav.overlay, "")
    }

    function test_a_closing_sheet_keeps_what_it_showed_until_it_has_gone() {
        const r = make()
        r.scripted.showVersions("Studio", "d-1", "/Film/clip.mov", false)
        settled(r, true)
        const controller = r.scripted.sheets.versions
        r.scripted.sheets.close()
        compare(r.scripted.sheets.versions, null)
        // Until the scrim has faded (at once here, on the next turn), the sheet shows the file still.
        verify(slotOf(r).item !== null)
        compare(slotOf(r).item.leaving, true)
        compare(versionsIn(r).controller, controller)
        settled(r, false)
        // Opened again: a fresh controller.
        r.scripted.showVersions("Studio", "d-1", "/Film/clip.mov", false)
        settled(r, true)
        verify(versionsIn(r).controller !== controller)
        compare(versionsIn(r).controller, r.scripted.sheets.versions)
    }

    function test_over_the_transfers_tray_escape_closes_the_sheet_alone() {
        const r = make()
        r.nav.overlay = "transfers"
        tryVerify(function() { return findChild(r, "transfersTray") !== null })
        r.scripted.showVersions("Studio", "d-1", "/Film/clip.mov", false)
        settled(r, true)
        keyClick(Qt.Key_Escape)
        compare(r.scripted.sheets.sheet, "")
        compare(r.nav.overlay, "transfers")
        settled(r, false)
        // With the sheet gone the key is the tray's again.
        keyClick(Qt.Key_Escape)
        compare(r.nav.overlay, "")
    }

    function test_a_drive_the_list_lacks_shows_no_sheet() {
        const r = make()
        r.scripted.showVersions("Archive", "d-9", "/clip.mov", false)
        compare(r.scripted.sheets.sheet, "versions")
        wait(0)
        compare(slotOf(r).item, null)
        // Once the drive is listed, the sheet comes up.
        r.scripted.drives = [test.studio, { id: "d-9", name: "Archive", socketName: "drive-99999999.sock" }]
        settled(r, true)
        compare(versionsIn(r).mounted, false)
        // Its mount key mounts that drive.
        versionsIn(r).mount()
        compare(r.scripted.mounts, ["d-9"])
    }

    // A sheet's view is looked for in the sheets' own modules only, by its name and not a path.
    function test_a_sheets_view_is_found_in_the_sheets_modules_only() {
        const r = make()
        compare(r.scripted.sheets.viewNamed("ShareNotice").toString(), "qrc:/qt-project.org/imports/Pelk/Share/ShareNotice.qml")
        compare(r.scripted.sheets.viewNamed("ShareSheet").toString(), "qrc:/qt-project.org/imports/Pelk/Share/ShareSheet.qml")
        compare(r.scripted.sheets.viewNamed("DriveTrashPage").toString(), "")
        compare(r.scripted.sheets.viewNamed("../Share/ShareNotice").toString(), "")
    }

    // Every sheet the scrim hosts is drawn at its 640 with a height of its own, centred in the
    // window on glass of the sheet's size; the invite sheet also once an address is typed and once
    // it is sent, its form 24 in from either side. A sheet that gives the glass no natural width is
    // drawn 0 wide, only its shadow showing.
    function test_every_sheet_is_drawn_640_wide_centred_data() {
        const typed = "ana@example.com"
        return [
            { tag: "versions", view: "versionsSheet",
              open: r => r.scripted.showVersions("Studio", "d-1", "/Film/clip.mov", false) },
            { tag: "share", view: "shareSheet", open: r => r.scripted.showShare("Film", "Studio, Empty") },
            { tag: "invite", view: "inviteSheet", open: r => r.scripted.showInvite(), part: "addressField" },
            { tag: "invite, an address typed", view: "inviteSheet", open: r => r.scripted.showInvite(),
              part: "addressField", typed: typed },
            { tag: "invite, sent", view: "inviteSheet", open: r => r.scripted.showInvite(), part: "sentNotice",
              typed: typed, send: true },
            { tag: "transfer", view: "transferSheet", open: r => r.scripted.showTransfer(), part: "transferFooter" },
        ]
    }
    function test_every_sheet_is_drawn_640_wide_centred(data) {
        const r = make()
        r.scripted.org = "QXT"
        r.scripted.role = "owner"
        data.open(r)
        settled(r, true)
        const view = findChild(slotOf(r).item, data.view)
        verify(view, data.view)
        if (data.typed) {
            const address = findChild(view, "addressInput")
            address.forceActiveFocus()
            for (const c of data.typed) keyClick(c)
            compare(address.text, data.typed)
        }
        if (data.send) {
            waitForRendering(Frame.asked(r))
            const key = findChild(view, "sendKey")
            verify(key.enabled, "the typed address may be sent")
            mouseClick(key)
            compare(r.scripted.invites, [data.typed + " member"])
            r.scripted.note = "Invited " + data.typed + "."
        }
        waitForRendering(Frame.asked(r))
        const glass = findChild(r, "sheetGlass")
        compare(glass.width, 640)
        verify(glass.height > 0, "the glass has a height")
        compare(view.width, 640)
        compare(view.height, glass.height)
        const at = view.mapToItem(r, 0, 0)
        fuzzyCompare(at.x, (r.width - 640) / 2, 0.5)
        fuzzyCompare(at.y, (r.height - view.height) / 2, 0.5)
        if (data.part) {
            const part = findChild(view, data.part)
            verify(part && part.visible, data.part)
            compare(part.mapToItem(view, 0, 0).x, 24)
            compare(part.width, 640 - 2 * 24)
            verify(part.height > 0, data.part + " has a height")
        }
    }

    // The invite sheet is the team's: it is handed the window's fields and sheets, and Escape closes it.
    function test_the_invite_sheet_is_the_teams() {
        const r = make()
        r.scripted.showInvite()
        settled(r, true)
        const sheet = findChild(slotOf(r).item, "inviteSheet")
        verify(sheet)
        compare(sheet.sheets, r.scripted.sheets)
        compare(sheet.fields.role, "member")
        keyClick(Qt.Key_Escape)
        compare(r.scripted.sheets.sheet, "")
        settled(r, false)
    }

    // The share sheet is the share links': handed the window's fields and sheets, it says links
    // are on their way; its way to access opens the drive's Access once it is closed, and Escape
    // closes it.
    function test_the_share_sheet_says_links_are_on_their_way() {
        const r = make()
        r.scripted.showShare("Film", "Studio, Empty")
        settled(r, true)
        let sheet = findChild(slotOf(r).item, "shareSheet")
        verify(sheet)
        compare(sheet.sheets, r.scripted.sheets)
        compare(sheet.width, 640)
        compare(findChild(r, "sheetGlass").width, 640)
        compare(findChild(sheet, "subjectName").text, "Film")
        verify(findChild(sheet, "unavailableCard").visible)
        verify(findChild(sheet, "doneKey").visible)
        verify(!findChild(sheet, "sendKey").visible)
        verify(!findChild(sheet, "newLinkForm").visible)
        keyClick(Qt.Key_Escape)
        compare(r.scripted.sheets.sheet, "")
        settled(r, false)

        r.scripted.showShare("Film", "Studio, Empty")
        settled(r, true)
        sheet = findChild(slotOf(r).item, "shareSheet")
        const access = findChild(sheet, "giveAccess")
        waitForRendering(Frame.asked(r))
        mouseClick(access)
        compare(r.scripted.sheets.sheet, "")
        compare(r.scripted.accessOpens, 1)
    }

    // The transfer sheet is the team's too: as this version opens it, for the signed-in team with
    // no Admins, 640 wide; Escape closes it.
    function test_the_transfer_sheet_is_the_teams() {
        const r = make()
        r.scripted.showTransfer()
        settled(r, true)
        const sheet = findChild(slotOf(r).item, "transferSheet")
        verify(sheet)
        compare(sheet.sheets, r.scripted.sheets)
        compare(sheet.fields.phase, "unavailable")
        compare(sheet.width, 640)
        keyClick(Qt.Key_Escape)
        compare(r.scripted.sheets.sheet, "")
        settled(r, false)
    }

    function test_the_whats_new_sheet_comes_over_a_versions_sheet() {
        const r = make()
        const offer = createTemporaryObject(offerOf, test)
        r.offer = offer
        const shell = findChild(r, "shell")
        r.scripted.showVersions("Studio", "d-1", "/Film/clip.mov", false)
        settled(r, true)
        verify(versionsIn(r))
        compare(shell.shell.updateSheetUp, false, "a closed offer takes no slot")

        offer.sheet = S.surface("available")
        const overlay = slotOf(r).item
        compare(overlay.objectName, "whatsNewOverlay", "the what's-new sheet fills the update slot")
        verify(overlay.visible)
        compare(shell.shell.updateSheetUp, true)
        tryCompare(shell, "blurRadius", 6)
        waitForRendering(Frame.asked(r))
        compare(findChild(overlay, "card").width, 640)
        // Escape is the update sheet's alone: the versions sheet stays open beneath it.
        keyClick(Qt.Key_Escape)
        compare(offer.called, ["closeSheet"])
        compare(r.scripted.sheets.sheet, "versions")

        // The offer closes its sheet: the versions sheet is back and takes Escape again.
        offer.sheet = ({})
        compare(shell.shell.updateSheetUp, false)
        settled(r, true)
        verify(versionsIn(r))
        keyClick(Qt.Key_Escape)
        compare(r.scripted.sheets.sheet, "")
        compare(offer.called, ["closeSheet"])
    }

    function test_over_the_transfers_tray_escape_closes_the_whats_new_sheet_alone() {
        const r = make()
        const offer = createTemporaryObject(offerOf, test)
        r.offer = offer
        r.nav.overlay = "transfers"
        tryVerify(function() { return findChild(r, "transfersTray") !== null })
        offer.sheet = S.surface("waiting", { blockers: S.twoBlockers, note: S.twoNote })
        compare(slotOf(r).item.objectName, "whatsNewOverlay")
        keyClick(Qt.Key_Escape)
        compare(offer.called, ["closeSheet"])
        compare(r.nav.overlay, "transfers")
        offer.sheet = ({})
        compare(findChild(r, "shell").shell.updateSheetUp, false)
        // The closed sheet goes on the loop's next turn, as it has before a person's next key.
        wait(0)
        // With the sheet gone the key is the tray's again.
        keyClick(Qt.Key_Escape)
        compare(r.nav.overlay, "")
        compare(offer.called, ["closeSheet"])
    }
}
