import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.People
import Pelk.People.Testing
import Pelk.Settings
import "../testing/views/recorded/access.js" as Recorded

// The two menus of a person's row on the pages recorded at the gateway stand-in, headless, opened
// by a click as a person opens them: the level chip's menu (the levels the viewer may give, the
// shown one disabled) and "More for <name>" (suspend or undo it, remove or why not, a divider and
// Show on Team) for the Owner and for a Member who manages the drive, or the chevron where
// nothing may change; and that choosing an entry does what it says: a level opens the change card
// at that level, Suspend… and Remove from this drive… ask their questions, Show … on Team asks
// for the Team page, and a disabled entry does nothing and keeps the menu up.
TestCase {
    id: test
    name: "AccessMenus"
    width: 1100
    height: 1400
    visible: true
    when: windowShown

    ConfirmHost { id: confirmHost }
    Component {
        id: tabOf
        Item {
            property alias tab: theTab
            property alias scene: theScene
            property var opened: []
            width: 1000
            height: 1400
            DriveAccessTab {
                id: theTab
                width: 1000
                host: confirmHost
                onPersonOpened: (person) => parent.opened.push(person)
            }
            AccessScene {
                id: theScene
                controller: theTab.controller
                host: confirmHost
                now: Recorded.now
                driveName: Recorded.driveName
                sharedBy: Recorded.sharedBy
            }
        }
    }

    function findAll(item, test_, out) {
        if (test_(item)) out.push(item)
        for (var i = 0; i < item.children.length; ++i) findAll(item.children[i], test_, out)
        return out
    }
    function rowOf(h, id) {
        return findAll(h.tab, i => i.row !== undefined && i.tab !== undefined && i.row.id === id, [])[0]
    }
    function named(item, name) { return findAll(item, i => i.objectName === name, [])[0] }
    // The popup a control declares among its resources.
    function menuIn(item) {
        for (var i = 0; i < item.data.length; ++i) {
            if (item.data[i] && item.data[i].entries !== undefined && item.data[i].itemAt !== undefined) return item.data[i]
        }
        return null
    }
    function entriesOf(menu) {
        var out = []
        for (var i = 0; i < menu.count; ++i) {
            var e = menu.itemAt(i)
            out.push(e.objectName === "entry-divider" ? "—" : (e.enabled ? "" : "(off) ") + e.text)
        }
        return out
    }
    function standUp(viewer) {
        var h = createTemporaryObject(tabOf, test)
        h.scene.pages = Recorded[viewer]
        h.scene.stand()
        tryVerify(function() { return h.tab.v.phase === "loaded" }, 10000)
        waitForRendering(Frame.asked(h.tab))
        return h
    }
    function openMenu(control) {
        mouseClick(control)
        var menu = menuIn(control)
        verify(menu, "no menu in " + control)
        tryCompare(menu, "opened", true)
        waitForRendering(Frame.asked(menu.contentItem))
        return menu
    }
    function cleanup() { confirmHost.dismiss() }

    function test_more_menu_entries_data() {
        return [
            { tag: "the Owner on an Admin", viewer: "owner", person: "id_theo",
              entries: ["Suspend\u2026", "—", "Show Theo on Team"] },
            { tag: "the Owner on a Member she added", viewer: "owner", person: "id_max",
              entries: ["Suspend\u2026", "Remove from this drive\u2026", "—", "Show Maximiliana on Team"] },
            { tag: "the Owner on a suspended Member", viewer: "owner", person: "id_carl",
              entries: ["Undo suspend\u2026", "Remove from this drive\u2026", "—", "Show Carl on Team"] },
            { tag: "the Owner on a Member through the team", viewer: "owner", person: "id_jonah",
              entries: ["Suspend\u2026", "(off) Remove from this drive",
                        "(off) To take Jonah off, change it to Only people I add.", "—", "Show Jonah on Team"] },
            { tag: "the Owner on a Guest", viewer: "owner", person: "id_lena",
              entries: ["Suspend\u2026", "Remove from this drive\u2026", "—", "Show Lena on Team"] },
            { tag: "a Member manager on a Member she added", viewer: "member", person: "id_max",
              entries: ["Remove from this drive\u2026", "—", "Show Maximiliana on Team"] },
            { tag: "a Member manager on a Member through the team", viewer: "member", person: "id_jonah",
              entries: ["(off) Remove from this drive", "(off) To take Jonah off, change it to Only people I add.",
                        "—", "Show Jonah on Team"] },
            { tag: "a Member manager on a Guest", viewer: "member", person: "id_lena", entries: null },
            { tag: "a Member manager on the Owner", viewer: "member", person: "id_ines", entries: null },
            { tag: "the Owner on herself", viewer: "owner", person: "id_ines", entries: null },
        ]
    }
    function test_more_menu_entries(data) {
        var h = standUp(data.viewer)
        var row = rowOf(h, data.person)
        verify(row, data.person + " has no row")
        var more = named(row, "moreButton")
        var chevron = named(row, "showButton")
        if (data.entries === null) {
            verify(!more.visible)
            verify(chevron.visible)
            return
        }
        verify(more.visible)
        verify(!chevron.visible)
        compare(more.Accessible.name, "More for " + row.row.fullName)
        var menu = openMenu(more)
        compare(entriesOf(menu), data.entries)
        menu.close()
    }

    function test_level_menu_entries_data() {
        return [
            { tag: "the Owner on a Member", viewer: "owner", person: "id_max",
              entries: ["Can manage", "(off) Can edit", "Can view"] },
            { tag: "the Owner on a Guest", viewer: "owner", person: "id_lena", entries: ["Can edit", "(off) Can view"] },
            { tag: "a Member manager on a Member", viewer: "member", person: "id_max",
              entries: ["(off) Can edit", "Can view"] },
            { tag: "the Owner on an Admin", viewer: "owner", person: "id_theo", entries: null },
            { tag: "a Member manager on a Guest", viewer: "member", person: "id_lena", entries: null },
        ]
    }
    function test_level_menu_entries(data) {
        var h = standUp(data.viewer)
        var chip = findAll(rowOf(h, data.person), i => i.levels !== undefined && i.pick !== undefined, [])[0]
        if (data.entries === null) {
            verify(!chip.menu)
            compare(chip.Accessible.name, chip.title)
            return
        }
        verify(chip.menu)
        compare(chip.Accessible.name, "Access: " + chip.title + ". Change it")
        var menu = openMenu(chip)
        // Each title is the level, then what it lets a person do.
        compare(entriesOf(menu).map(t => t.split("  \u00b7  ")[0]), data.entries)
        menu.close()
    }

    function test_choosing_a_level_opens_the_change_card_at_it() {
        var h = standUp("owner")
        var chip = findAll(rowOf(h, "id_max"), i => i.levels !== undefined && i.pick !== undefined, [])[0]
        var menu = openMenu(chip)
        mouseClick(menu.itemAt(1))  // the level shown: disabled
        verify(menu.opened)
        verify(!h.tab.v.change)
        mouseClick(menu.itemAt(2))
        tryCompare(menu, "opened", false)
        verify(h.tab.v.change)
        compare(h.tab.v.change.after, "Maximiliana \u00b7 Can view \u00b7 Added directly by you")
        verify(named(h.tab, "changeCard").visible)
        compare(confirmHost.confirm, null)  // nothing is asked before Save
    }

    function test_choosing_a_more_entry_does_what_it_says_data() {
        return [
            { tag: "Suspend…", person: "id_max", entry: 0,
              asked: "Suspend Maximiliana Featherstonehaugh-Wolstenholme?" },
            { tag: "Undo suspend…", person: "id_carl", entry: 0, asked: "Undo suspending Carl Dufresne?" },
            { tag: "Remove from this drive…", person: "id_max", entry: 1, asked: "Remove Maximiliana from Harbour Films?" },
            { tag: "Show on Team", person: "id_lena", entry: 3, opened: "id_lena" },
            { tag: "the disabled Remove", person: "id_jonah", entry: 1, stays: true },
            { tag: "the reason it is disabled", person: "id_jonah", entry: 2, stays: true },
        ]
    }
    function test_choosing_a_more_entry_does_what_it_says(data) {
        var h = standUp("owner")
        var menu = openMenu(named(rowOf(h, data.person), "moreButton"))
        mouseClick(menu.itemAt(data.entry))
        if (data.stays) {
            verify(menu.opened)
            compare(confirmHost.confirm, null)
            compare(h.opened, [])
            menu.close()
            return
        }
        tryCompare(menu, "opened", false)
        if (data.asked) compare(confirmHost.confirm.title, data.asked)
        else compare(confirmHost.confirm, null)
        compare(h.opened, data.opened ? [data.opened] : [])
    }
}
