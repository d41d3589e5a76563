import QtQuick
import QtQuick.Layouts
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Settings
import Pelk.Team
import Pelk.Team.Testing

// The team place's page and its organization tabs on a canned service, and the transfer sheet,
// headless and drawn: the sidebar by role 16 from the content and gone for a single tab, the tab
// asked for kept while People shows; the page column's 24 spacing and 8/16/88 margins; the mark 40
// square of radius 6; the placeholder rows with their dividers and 96-wide bars; "Coming soon" only
// on each feature's first control; a tab switched while its load runs; and the sheet 640 wide with
// its paddings and 56-high Admin rows.
TestCase {
    id: test
    name: "TeamOrganizationTabs"
    width: 1100
    height: 900
    visible: true
    when: windowShown

    ConfirmHost { id: confirmHost }
    Component {
        id: pageOf
        Item {
            property alias page: thePage
            property alias scene: theScene
            width: 1040
            height: 860
            OrgScene { id: theScene }
            TeamPage { id: thePage; anchors.fill: parent; places: theScene; live: theScene }
        }
    }
    Component {
        id: closer
        QtObject {
            property var count: null
            function close() { count() }
        }
    }
    Component {
        id: sheetOf
        TransferSheet { host: confirmHost }
    }

    function findAll(item, name, out) {
        if (item.objectName === name) out.push(item)
        for (var i = 0; i < item.children.length; ++i) findAll(item.children[i], name, out)
        return out
    }
    function find(item, name) { return findAll(item, name, [])[0] }
    function visibleAll(item, name) { return findAll(item, name, []).filter(i => i.visible && shown(i)) }
    function shown(item) {
        for (var i = item; i; i = i.parent) if (!i.visible) return false
        return true
    }
    function standUp(tab, role, kind, load) {
        var h = createTemporaryObject(pageOf, test)
        h.scene.kind = kind || "live"
        h.scene.load = load || "loaded"
        h.scene.role = role || "owner"
        h.scene.teamTab = tab
        waitForRendering(Frame.asked(h.page))
        return h
    }
    function settingsTab(h) { return find(h.page, "teamSettingsTab") }
    function loaded(h) {
        tryVerify(function() { var t = settingsTab(h); return t && t.v.phase === "loaded" })
        waitForRendering(Frame.asked(h.page))
    }

    function test_the_sidebar_follows_the_role_data() {
        return [
            { tag: "owner", role: "owner", rows: ["People", "General", "Sharing", "Activity", "Plan"] },
            { tag: "admin", role: "admin", rows: ["People", "General", "Sharing", "Activity"] },
            { tag: "member", role: "member", rows: [] },
            { tag: "guest", role: "guest", rows: [] },
        ]
    }
    function test_the_sidebar_follows_the_role(data) {
        var h = standUp("people", data.role)
        var sidebar = find(h.page, "teamSidebar")
        var content = find(h.page, "teamContent")
        compare(sidebar.visible, data.rows.length > 0)
        var titles = findAll(sidebar, "placeNavRowTitle", []).map(t => t.text)
        if (data.rows.length > 0) {
            compare(titles, data.rows)
            compare(content.x - (sidebar.x + sidebar.width), 16)
            compare(find(sidebar, "placeNavTitle").text, "Tidewater Studio")
        } else {
            // A single tab: the content has the whole row.
            compare(content.x, 0)
            compare(content.width, h.page.width)
        }
    }

    function test_a_tab_the_role_may_not_open_shows_people_and_the_ask_stays() {
        var h = standUp("plan", "admin")
        compare(h.page.shownTab, "people")
        verify(find(h.page, "teamPeople"))
        compare(h.scene.teamTab, "plan")
        compare(h.scene.sent, [])
        // A pick in the sidebar goes to the places.
        mouseClick(find(find(h.page, "teamSidebar"), "placeNavRow2"))
        compare(h.scene.sent, ["askTeamTab sharing"])
        tryCompare(h.page, "shownTab", "sharing")
    }

    function test_the_page_column_keeps_its_margins() {
        var h = standUp("general", "owner", "canned")
        loaded(h)
        var column = find(h.page, "pageColumn")
        compare(column.x, 8)
        compare(column.y, 16)
        compare(column.spacing, 24)
        compare(column.width, find(h.page, "teamContent").width - 16)
        compare(column.parent.parent.contentHeight, column.implicitHeight + 16 + 88)
        var mark = find(h.page, "orgMark")
        compare(mark.width, 40)
        compare(mark.height, 40)
        compare(mark.radius, 6)
        compare(find(h.page, "markLetter").text, "T")
    }

    function test_the_placeholder_rows_while_loading() {
        var h = standUp("sharing", "owner", "live", "loading")
        var tab = settingsTab(h)
        compare(tab.v.phase, "loading")
        verify(find(h.page, "placeholderCard").visible)
        for (var i = 0; i < 3; ++i) {
            var row = find(h.page, "placeholderRow" + i)
            compare(find(row, "rowDivider").visible, i < 2, "row " + i)
            compare(find(row, "placeholderBar").width, 96)
            compare(find(row, "rowTitle").text, " ")
        }
        verify(!find(h.page, "loadedTab").visible)
    }

    function test_coming_soon_stands_on_each_features_first_control_data() {
        return [
            // The name, the mark and the defaults; the storage and guest-access menus carry none.
            { tag: "general", tab: "general", tags: 3 },
            { tag: "sharing", tab: "sharing", tags: 1 },
            { tag: "plan", tab: "plan", tags: 1 },
        ]
    }
    function test_coming_soon_stands_on_each_features_first_control(data) {
        var h = standUp(data.tab, "owner", "live")
        loaded(h)
        var tags = visibleAll(h.page, "soonTag")
        compare(tags.length, data.tags)
        for (var i = 0; i < tags.length; ++i) compare(tags[i].text, "Coming soon")
        if (data.tab === "general") {
            verify(!find(h.page, "storageMenu").menu.enabled)
            verify(find(find(h.page, "newDrivesMenu"), "soonTag").visible)
            verify(!find(find(h.page, "storageMenu"), "soonTag").visible)
            // The guest count is live: its stepper works and carries its name.
            var stepper = find(h.page, "guestStepper")
            verify(stepper.enabled)
            compare(stepper.Accessible.name, "Devices a Guest may use")
            compare(stepper.from, 1)
            compare(stepper.to, 50)
        }
        if (data.tab === "sharing") {
            verify(!find(h.page, "externalSwitch").parent.enabled)
        }
    }

    function test_the_count_saved_is_read_again() {
        var h = standUp("general", "owner", "canned")
        loaded(h)
        compare(h.scene.loads, 1)
        var stepper = find(h.page, "guestStepper")
        stepper.increase()
        var save = find(h.page, "saveGuestsKey")
        verify(save.enabled)
        mouseClick(save)
        tryCompare(h.scene, "loads", 2)
        tryVerify(function() { return find(h.page, "outcomeLine").visible })
        compare(find(find(h.page, "outcomeLine"), "noticeText").text, "Saved. A Guest may use 4 devices.")
    }

    function test_a_tab_switched_while_it_loads_writes_nothing_into_the_gone_tab() {
        var h = createTemporaryObject(pageOf, test)
        h.scene.kind = "canned"
        h.scene.teamTab = "general"
        var first = settingsTab(h)
        compare(first.v.phase, "loading")
        compare(h.scene.loads, 1)
        // The answer is still on its way when the tab goes.
        h.scene.askTeamTab("activity")
        tryVerify(function() { var t = settingsTab(h); return t && t !== first && t.v.phase === "loaded" })
        compare(h.scene.loads, 2)
        wait(0)
        compare(findAll(h.page, "teamSettingsTab", []).length, 1)
        var rows = findAll(h.page, "activityRow", [])
        compare(rows.length, 2)
        compare(find(rows[0], "rowTitle").text, "Ines invited lena@tidewater.example")
    }

    function test_the_transfer_sheet_as_this_version_opens_it() {
        var sheet = createTemporaryObject(sheetOf, test, { fields: { org: "Tidewater Studio", admins: [], picked: null, phase: "unavailable" } })
        waitForRendering(Frame.asked(sheet))
        compare(sheet.width, 640)
        var header = find(sheet, "transferHeader")
        compare(header.x, 24)
        compare(header.y, 16)
        compare(sheet.width - (header.x + header.width), 16)
        compare(find(sheet, "transferTitle").text, "Transfer ownership of Tidewater Studio")
        verify(find(sheet, "unavailableNotice").visible)
        verify(find(sheet, "noAdminNotice").visible)
        verify(find(sheet, "unavailableNotice").y < find(sheet, "noAdminNotice").y)
        var key = find(sheet, "transferKey")
        verify(!key.enabled)
        compare(key.helpText, "Pick the Admin who becomes Owner")
        var footer = find(sheet, "transferFooter")
        compare(footer.x, 24)
        compare(sheet.width - (footer.x + footer.width), 24)
        compare(sheet.height - (footer.y + footer.height), 16)
        // Escape, the close glyph and Cancel each leave through the window's close.
        var closes = 0
        sheet.sheets = closer.createObject(sheet, { count: function() { closes++ } })
        keyClick(Qt.Key_Escape)
        mouseClick(find(sheet, "closeTransfer"))
        mouseClick(find(sheet, "cancelKey"))
        compare(closes, 3)
    }

    function test_two_admins_one_picked_asks_for_that_admin() {
        var admins = [{ id: "a1", name: "Theo Brandt", email: "theo@tidewater.example", picture: "", role: "admin" },
                      { id: "a2", name: "Priya Natarajan", email: "priya@tidewater.example", picture: "", role: "admin" }]
        var confirmed = []
        var sheet = createTemporaryObject(sheetOf, test, { fields: { org: "Tidewater Studio", admins: admins, picked: null, phase: "ready" } })
        sheet.confirm = function(admin) { confirmed.push(admin.id) }
        waitForRendering(Frame.asked(sheet))
        verify(!find(sheet, "unavailableNotice").visible)
        var row = find(sheet, "adminRow-a2")
        compare(row.height, 56)
        compare(find(row, "avatar").size, 32)
        compare(find(row, "avatar").width, 32)
        verify(!find(sheet, "transferKey").enabled)
        mouseClick(row)
        verify(row.selected)
        // The pick moves no row.
        verify(find(sheet, "adminRow-a1").y + 56 + 4 === row.y)
        compare(find(row, "radio").name, "largecircle.fill.circle")
        compare(find(find(sheet, "adminRow-a1"), "radio").name, "circle")
        verify(find(sheet, "transferKey").enabled)
        mouseClick(find(sheet, "transferKey"))
        tryVerify(function() { return confirmHost.confirm !== null })
        compare(confirmHost.confirm.title, "Make Priya Natarajan the Owner of Tidewater Studio?")
        confirmHost.answer("verb")
        compare(confirmed, ["a2"])
        // The verb takes the question down before the Admin is handed out.
        compare(confirmHost.confirm, null)
    }
}
