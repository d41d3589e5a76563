import QtQuick
import QtTest
import Pelk.Design
import Pelk.Tray
import "../../share/testing/views/ShareScenes.js" as S

// The share tab's own row of a link inside the tray's 424-wide tab: at least 48 high with its 32
// well, the copy glyph of a live link with its menu, the tag of an ended one with none, and who has
// it open now in place of how it was used.
TestCase {
    id: test
    name: "TrayShareRow"
    width: 440
    height: 400
    visible: true
    when: windowShown

    Component { id: rowOf; TrayShareRow { now: S.now } }
    Component { id: tabOf; TrayShare { width: 424; phase: "ready"; row: rowOf } }
    SignalSpy { id: copies; signalName: "copy" }

    function findNamed(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found) return found
        }
        return null
    }

    function test_rows_inside_the_tab() {
        const links = [S.link("a", "live", { people: [S.ana], opens: 4, lastOpened: S.now - S.day, openNow: "Ana Ortiz" }),
                       S.link("b", "live", { opens: 1, lastOpened: S.now - S.day })]
        const tab = createTemporaryObject(tabOf, test, { links: links })
        waitForRendering(tab)
        copies.clear()
        copies.target = tab
        const first = findNamed(tab, "link-a").item
        compare(first.width, 424)
        verify(first.height >= 48)
        const well = findNamed(first, "kindWell")
        compare(well.width, 32)
        compare(well.height, 32)
        compare(findNamed(first, "shareDetail").text, "Ana Ortiz has it open now")
        compare(findNamed(findNamed(tab, "link-b").item, "shareDetail").text, "1 open, last opened Yesterday")
        compare(first.tooltip, "Ana Ortiz, until Mar 14")
        const copy = findNamed(first, "copyLink")
        verify(copy.visible)
        compare(copy.Accessible.name, "Copy link to Trailer final.mov")
        mouseClick(copy)
        compare(copies.count, 1)
        compare(copies.signalArguments[0][0].id, "a")
        compare(first.menu.entries.length, 1)
        compare(first.menu.entries[0].title, "Copy link")
    }

    function test_an_ended_link_shows_its_tag_and_no_menu_data() {
        return [{ tag: "turned off", life: "turnedOff", word: "Off" }, { tag: "expired", life: "expired", word: "Expired" }]
    }
    function test_an_ended_link_shows_its_tag_and_no_menu(data) {
        const row = createTemporaryObject(rowOf, test, { width: 424, link: S.link("c", data.life, {}) })
        waitForRendering(row)
        verify(!findNamed(row, "copyLink").visible)
        const tag = findNamed(row, "lifeTag")
        verify(tag.visible)
        compare(tag.word, data.word)
        compare(row.menu.entries.length, 0)
    }
}
