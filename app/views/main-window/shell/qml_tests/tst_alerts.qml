import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing
import "../testing/views"

// The window's root with its alert column and safeguard card, headless under reduce motion: the
// column's panel hanging at (104, 80) at most 880 wide (and no wider than the window allows), its
// lines 12 apart and 16 in, a line with nothing to say taking no room, each line's key within its
// line, no panel when nothing is said, the folder's page and a place's page standing 12 below the
// column's last alert, the lines' buttons reaching the alerts; the card only while a question is
// open, its name field only for the gravest actions, a refusal as its warning line, and its answers
// and typed name reaching the safeguards.
TestCase {
    id: test
    name: "Alerts"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    Component {
        id: rootOf
        MainWindowRoot {
            id: r
            property QtObject alerts: null
            property var page: ({ drive: { id: "d1", name: "Studio", colour: "cobalt", mounted: true }, trail: [],
                                  phase: "loaded", items: [], sentence: "", picked: "list" })
            property string route: ""
            Environment.reduceMotion: true
            RecordingShellActions { id: recorder }
            ScriptedSheets { id: scripted }
            view: QtObject {
                readonly property bool showsFirstRun: false
                readonly property QtObject previews: null
                readonly property QtObject player: null
                readonly property QtObject alerts: r.alerts
                readonly property MainWindowShell shell: MainWindowShell {
                    state: MainWindowState { route: r.route }
                    actions: recorder.make(true)
                    page: r.page
                    drives: [{ id: "d1", name: "Studio", colour: "cobalt", mounted: true }]
                    workspace: ({ id: "w1", name: "Atlas", email: "ana@atlas.example", role: "owner" })
                    accountName: "Ana Ruiz"
                }
                readonly property QtObject places: null
                readonly property QtObject sheets: scripted.sheets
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
    Component { id: standInOf; StandInAlerts {} }
    Component { id: safeguardsOf; SafeguardAlerts {} }

    readonly property string longRefusal: "This button asked the wrong question, so nothing ran. Collect diagnostics and send them to us, and say what you pressed just before, so we can find which one it was."

    function make(w, h, alerts, extra) {
        const fields = Object.assign({ width: w, height: h, alerts: alerts }, extra || {})
        const r = createTemporaryObject(rootOf, test, fields)
        verify(r)
        return r
    }
    function standIn(fields) { return createTemporaryObject(standInOf, test, fields) }
    function frameIn(r, item) {
        const at = item.mapToItem(r, 0, 0)
        return { x: at.x, y: at.y, width: item.width, height: item.height }
    }
    function named(r, name) {
        const found = findChild(r, name)
        verify(found, name)
        return found
    }

    function test_the_column_hangs_under_the_top_band_at_most_880_wide_data() {
        // The column ends where the content does, 16 from the window's edge with no inspector.
        return [{ tag: "wide window", w: 1280, h: 800, most: 880 },
                { tag: "narrow window", w: 900, h: 600, most: 900 - 104 - 16 }]
    }
    function test_the_column_hangs_under_the_top_band_at_most_880_wide(data) {
        const r = make(data.w, data.h, standIn({ shown: true, sessionEnded: true, refusal: test.longRefusal,
                                                 extensionOff: true, agents: "Not connected" }))
        waitForRendering(Frame.asked(r))
        const panel = frameIn(r, named(r, "alertPanel"))
        compare(panel.x, 104)
        compare(panel.y, 80)
        // Its lines are long enough to want more room than the column gives.
        compare(panel.width, data.most)
        const lines = ["sessionEndedLine", "refusalLine", "agentsLine", "extensionLine"]
            .map(n => frameIn(r, named(r, n)))
        compare(lines[0].x, 104 + 16)
        compare(lines[0].y, 80 + 16)
        compare(lines[0].width, data.most - 32)
        for (let i = 1; i < lines.length; ++i) {
            compare(lines[i].x, 104 + 16)
            compare(lines[i].y, lines[i - 1].y + lines[i - 1].height + 12, "line " + i)
        }
        compare(panel.y + panel.height, lines[3].y + lines[3].height + 16)
        // The quiet lines take no room.
        verify(!named(r, "reachLine").visible)
        verify(!named(r, "diskRoomLine").visible)
    }

    function test_a_short_alert_keeps_its_panel_narrow_and_its_line_alone() {
        const r = make(1280, 800, standIn({ shown: true, refusal: "Nothing ran." }))
        waitForRendering(Frame.asked(r))
        const panel = frameIn(r, named(r, "alertPanel"))
        const line = frameIn(r, named(r, "refusalLine"))
        verify(panel.width < 880, panel.width)
        compare(panel.width, named(r, "refusalLine").implicitWidth + 32)
        compare(line.y, 80 + 16)
        compare(panel.height, line.height + 32)
    }

    function test_nothing_to_say_draws_no_panel() {
        const alerts = standIn({ shown: false, extensionOff: false })
        const r = make(1280, 800, alerts)
        waitForRendering(Frame.asked(r))
        compare(findChild(r, "alertPanel"), null)
        alerts.shown = true
        alerts.extensionOff = true
        waitForRendering(Frame.asked(r))
        verify(findChild(r, "alertPanel"))
        alerts.shown = false
        compare(named(r, "alertsSlot").item.made, null)
    }

    // A drive not mounted, its folder with a few files: the page heads with the unmounted bar and its
    // Mount key, then the folder's title, then (listed) the list's column headers.
    readonly property var unmountedPage: ({
        drive: { id: "d1", name: "Studio", colour: "cobalt", mounted: false, line: "Not mounted" },
        trail: [{ id: 7, name: "Dailies" }], phase: "loaded", sentence: "", picked: "list",
        items: [{ id: 1, name: "A001.mov" }, { id: 2, name: "Notes.pdf" }, { id: 3, name: "Still.jpg" }]
            .map(f => MainWindowValues.item(f)) })
    readonly property string paused: "Saves are paused: Data has 1.2 GB free, and PELK DRIVE needs 5 GB to keep a "
                                     + "save safe. Free up 3.8 GB to save again. Your files weren't touched."
    function pageWith(fields) { return Object.assign({}, test.unmountedPage, fields) }
    // An item's top in the root's coordinates.
    function topOf(r, item) { return item.mapToItem(r, 0, 0).y }

    // The column pushes the page down by its height and the 12 its alerts keep between them; the page
    // keeps its own top under the band (80 for columns and a mosaic's stack, 96 for a list's), so
    // nothing of it lies under an alert. Without alerts the page stands where it always did.
    function test_the_page_starts_below_the_alerts_column_data() {
        const several = { shown: true, sessionEnded: true, refusal: "Nothing ran.", roomMessage: test.paused,
                          savesPaused: true, extensionOff: true }
        const banner = { shown: true, roomMessage: test.paused, savesPaused: true }
        const none = { shown: false }
        const list = test.pageWith({})
        const columns = test.pageWith({ picked: "columns" })
        const mosaic = test.pageWith({ picked: "mosaic" })
        const listed = ["unmountedBar", "pageHeader", "itemList/header"]
        const columned = ["unmountedBar", "columnBrowser"]
        const failed = test.pageWith({ phase: "failed", sentence: "Gone." })
        return [
            { tag: "a list under the paused banner", alerts: banner, page: list, top: 96, parts: listed },
            { tag: "a list under several alerts", alerts: several, page: list, top: 96, parts: listed },
            { tag: "a list without alerts", alerts: none, page: list, top: 96, parts: listed },
            { tag: "columns under the paused banner", alerts: banner, page: columns, top: 80, parts: columned },
            { tag: "columns under several alerts", alerts: several, page: columns, top: 80, parts: columned },
            { tag: "a mosaic under several alerts", alerts: several, page: mosaic, top: 80, parts: ["unmountedBar"] },
            { tag: "a failed listing under the banner", alerts: banner, page: failed, top: 80,
              parts: ["unmountedBar", "pageHeader", "tryAgain"] },
        ]
    }
    function test_the_page_starts_below_the_alerts_column(data) {
        const r = make(1280, 800, standIn(data.alerts), { page: data.page })
        waitForRendering(Frame.asked(r))
        const panel = findChild(r, "alertPanel")
        compare(panel !== null, data.alerts.shown)
        const bottom = panel ? topOf(r, panel) + panel.height : 80
        const drop = panel ? bottom + 12 - 80 : 0
        const content = named(r, "folderContent")
        // A part by its path of names ("itemList/header": the list's own header).
        const partOf = path => path.split("/").reduce((within, name) => named(within, name), content)
        compare(topOf(r, partOf(data.parts[0])), data.top + drop, data.parts[0])
        for (const name of data.parts) {
            const part = partOf(name)
            verify(part.visible, name)
            verify(topOf(r, part) >= bottom + 12, name + " at " + topOf(r, part) + ", the alerts end at " + bottom)
        }
        // The Mount key stands wholly below the alerts too.
        const key = named(named(content, "unmountedBar"), "mountKey")
        verify(topOf(r, key) >= bottom + 12)
    }

    // A line's key stands inside its line, so no key lies over the next line or past the panel.
    function test_each_lines_key_stands_within_its_line() {
        const r = make(1280, 800, standIn({ shown: true, sessionEnded: true, refusal: "Nothing ran.",
                                            roomMessage: test.paused, savesPaused: true, extensionOff: true }))
        waitForRendering(Frame.asked(r))
        const panel = frameIn(r, named(r, "alertPanel"))
        const keys = [["sessionEndedLine", "signInAgain"], ["refusalLine", "noticeAction"], ["diskRoomLine", "freeUp"],
                      ["extensionLine", "turnOn"]]
        for (const [lineName, keyName] of keys) {
            const line = frameIn(r, named(r, lineName))
            const key = frameIn(r, named(named(r, lineName), keyName))
            verify(key.y >= line.y && key.y + key.height <= line.y + line.height,
                   keyName + " at " + key.y + "+" + key.height + ", its line at " + line.y + "+" + line.height)
            verify(key.y + key.height <= panel.y + panel.height - 16, keyName)
        }
    }

    // A column that grows or goes moves the page with it.
    function test_the_page_follows_the_column_as_it_changes() {
        const alerts = standIn({ shown: true, roomMessage: test.paused, savesPaused: true })
        const r = make(1280, 800, alerts, { page: test.pageWith({}) })
        waitForRendering(Frame.asked(r))
        const bar = named(named(r, "folderContent"), "unmountedBar")
        const panel = () => named(r, "alertPanel")
        compare(topOf(r, bar), 96 + panel().height + 12)
        alerts.sessionEnded = true
        alerts.refusal = "Nothing ran."
        waitForRendering(Frame.asked(r))
        compare(topOf(r, bar), 96 + panel().height + 12)
        // The column closes with its motion; the page follows it up to the title row.
        alerts.shown = false
        tryVerify(() => topOf(r, bar) === 96, 10000, "the page reaches the title row")
    }

    // A place's page stands below the column as the folder does.
    function test_a_places_page_starts_below_the_alerts_column() {
        const alerts = standIn({ shown: true, roomMessage: test.paused, savesPaused: true, extensionOff: true })
        const r = make(1280, 800, alerts, { route: "trash" })
        waitForRendering(Frame.asked(r))
        const panel = named(r, "alertPanel")
        const slot = named(r, "panelSlot")
        compare(topOf(r, slot), topOf(r, panel) + panel.height + 12)
        compare(slot.height, 800 - topOf(r, slot))
    }

    // Alerts gone before their panel: every line quiet, none taking room.
    Component { id: loosePanelOf; AlertPanel {} }
    function test_a_panel_without_its_alerts_says_nothing() {
        const panel = createTemporaryObject(loosePanelOf, test)
        verify(panel)
        for (const line of ["reachLine", "sessionEndedLine", "agentsLine", "refusalLine", "diskRoomLine",
                            "extensionLine"])
            verify(!named(panel, line).visible, line)
        compare(panel.implicitHeight, 32)
    }

    function test_the_lines_buttons_reach_the_alerts_data() {
        return [
            { tag: "reach sign-in", fields: { reachFields: { state: "denied", refusal: "sessionExpired" } },
              button: "signIn", call: "signInAgain" },
            { tag: "session sign-in", fields: { sessionEnded: true }, button: "signInAgain", call: "signInAgain" },
            { tag: "dismiss", fields: { refusal: "Nothing ran." }, button: "noticeAction", call: "dismissRefusal" },
            { tag: "free up space", fields: { roomMessage: "Data is almost full (6 GB free)." }, button: "freeUp",
              call: "freeUpSpace" },
            { tag: "turn on", fields: { extensionOff: true }, button: "turnOn", call: "turnOn" },
        ]
    }
    function test_the_lines_buttons_reach_the_alerts(data) {
        const alerts = standIn(Object.assign({ shown: true }, data.fields))
        const r = make(1280, 800, alerts)
        waitForRendering(Frame.asked(r))
        const button = named(named(r, "alertPanel"), data.button)
        verify(button.visible)
        mouseClick(button)
        compare(alerts.calls, [data.call])
    }

    function test_the_card_shows_only_with_a_question_and_asks_the_name_only_for_the_gravest_data() {
        return [
            { tag: "no question", action: "", card: false, field: false },
            { tag: "mount", action: "mount", card: true, field: false },
            { tag: "clear the cache", action: "clearCache", card: true, field: false },
            { tag: "remove a computer from the team", action: "removeMacFromOrg", card: true, field: false },
            { tag: "delete a drive", action: "deleteDrive", card: true, field: true },
            { tag: "remove a member", action: "removeMember", card: true, field: true },
        ]
    }
    function test_the_card_shows_only_with_a_question_and_asks_the_name_only_for_the_gravest(data) {
        const scene = createTemporaryObject(safeguardsOf, test)
        scene.action = data.action
        const r = make(1280, 800, scene.alerts)
        waitForRendering(Frame.asked(r))
        const overlay = named(r, "safeguardOverlay")
        compare(overlay.visible, data.card)
        compare(findChild(r, "alertPanel"), null)
        if (!data.card) return
        const card = frameIn(r, named(overlay, "safeguardCard"))
        compare(card.x, (1280 - 480) / 2)
        compare(named(overlay, "confirmTitle").text, "Delete Design Team?")
        compare(named(overlay, "confirmVerb").text, "Delete Drive")
        compare(named(overlay, "confirmName").visible, data.field)
        if (data.field) compare(named(overlay, "confirmNameField").placeholderText, "Design Team")
    }

    function test_a_wrong_name_is_refused_on_the_card_and_the_right_one_goes() {
        const scene = createTemporaryObject(safeguardsOf, test)
        scene.action = "deleteDrive"
        const r = make(1280, 800, scene.alerts)
        waitForRendering(Frame.asked(r))
        const overlay = named(r, "safeguardOverlay")
        const field = named(overlay, "confirmNameField")
        const verb = named(overlay, "confirmVerb")
        verify(!verb.enabled)
        mouseClick(field)
        keyClick(Qt.Key_D)
        compare(scene.alerts.typed, "d")
        // The card lets any case through; the safeguards want the name exactly, and say so on the card.
        scene.alerts.typed = "design team"
        compare(field.text, "design team")
        verify(verb.enabled)
        mouseClick(verb)
        compare(scene.ran, "")
        compare(overlay.visible, true)
        const warning = findChild(overlay, "noticeText")
        verify(warning)
        compare(warning.text, "Type Design Team exactly to continue.")
        // The refusal is the card's, not the column's.
        compare(findChild(r, "alertPanel"), null)
        scene.alerts.typed = "Design Team"
        mouseClick(verb)
        compare(scene.ran, "go")
        tryCompare(overlay, "visible", false)
    }

    function test_the_cards_other_ways_out_data() {
        return [{ tag: "alternate", ran: "alternate" }, { tag: "cancel", ran: "cancelled" },
                { tag: "scrim", ran: "cancelled" }, { tag: "Escape", ran: "cancelled" }]
    }
    function test_the_cards_other_ways_out(data) {
        const scene = createTemporaryObject(safeguardsOf, test)
        scene.action = "deleteDrive"
        scene.alerts.typed = "Design Team"
        const r = make(1280, 800, scene.alerts)
        waitForRendering(Frame.asked(r))
        const overlay = named(r, "safeguardOverlay")
        if (data.tag === "alternate") mouseClick(named(overlay, "confirmAlternate"))
        else if (data.tag === "cancel") mouseClick(named(overlay, "confirmCancel"))
        else if (data.tag === "scrim") mouseClick(r, 10, 790)
        else keyClick(Qt.Key_Escape)
        compare(scene.ran, data.ran)
        tryCompare(overlay, "visible", false)
    }

    function test_a_refusal_with_no_question_is_the_columns_and_dismiss_clears_it() {
        const scene = createTemporaryObject(safeguardsOf, test)
        scene.refuse("This button asked the wrong question, so nothing ran.")
        const r = make(1280, 800, scene.alerts)
        waitForRendering(Frame.asked(r))
        verify(!named(r, "safeguardOverlay").visible)
        const line = named(r, "refusalLine")
        compare(named(line, "noticeText").text, "This button asked the wrong question, so nothing ran.")
        mouseClick(named(line, "noticeAction"))
        compare(scene.alerts.shown, false)
        compare(scene.alerts.refusal, "")
    }
}
