import QtQuick
import QtTest
import Pelk.Design
import Pelk.Share
import "../testing/views/ShareScenes.js" as S

// The links page: its header's numbers, the placeholder and empty state with their padding and
// text width, the sections with their counts, the maker cell on a page of everyone's links, a
// double click opening a row's link while a single click does nothing, and only the rows in view
// built.
TestCase {
    id: test
    name: "SharePage"
    width: 800
    height: 900
    visible: true
    when: windowShown

    readonly property var open: ({ external: true, audience: "anyone", maxDays: null, requirePassword: false, downloads: true })

    Component {
        id: pageOf
        SharePage { width: 720; now: S.now }
    }
    SignalSpy { id: opens; signalName: "open" }
    SignalSpy { id: accesses; signalName: "giveAccess" }

    function findNamed(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found) return found
        }
        return null
    }
    function make(model, props) {
        const p = props || {}
        p.model = model
        const page = createTemporaryObject(pageOf, test, p)
        verify(page)
        opens.clear(); opens.target = page
        accesses.clear(); accesses.target = page
        waitForRendering(page)
        return page
    }

    function test_header_and_placeholder() {
        const page = make({ phase: "unavailable", links: S.links, drive: null, everyone: false, policy: test.open })
        const header = findNamed(page, "pageHeader")
        verify(header.height >= 64)
        compare(findNamed(page, "pageMark").width, 56)
        compare(findNamed(page, "pageMark").height, 56)
        compare(findNamed(page, "subtitle").text, "Links and reviews you send")
        verify(!findNamed(page, "rulesKey").visible)
        const empty = findNamed(page, "unavailableState")
        verify(empty.visible)
        verify(!findNamed(page, "linkSections").visible)
        const column = findNamed(empty, "emptyColumn")
        compare(column.y, 48)
        compare(empty.height - (column.y + column.height), 48)
        const message = findNamed(empty, "emptyMessage")
        verify(message.width <= 480)
        verify(message.lineCount >= 2)
        mouseClick(findNamed(empty, "giveAccess"))
        compare(accesses.count, 1)
    }

    function test_rules_key_help() {
        const page = make({ phase: "ready", links: [], drive: "Media", everyone: true,
                            policy: { external: true, audience: "anyone", maxDays: null, requirePassword: false, downloads: false } })
        const key = findNamed(page, "rulesKey")
        verify(key.visible)
        compare(key.help, "Your organization turns off downloads on links.")
        compare(findNamed(page, "subtitle").text, "Links to files and folders on Media")
        compare(findNamed(findNamed(page, "noLinksState"), "emptyTitle").text, "No links on Media yet")
    }

    function test_sections_and_maker_cell() {
        const links = S.links.concat([S.link("x", "live", { place: "Media Old" })])
        const page = make({ phase: "offline", links: links, drive: "Media", everyone: true, policy: test.open })
        verify(findNamed(page, "offlineNotice").visible)
        compare(findNamed(page, "subtitle").text, "1 live \u00b7 3 ended \u00b7 5 opens \u00b7 everyone\u2019s")
        const live = findNamed(page, "liveSection")
        const ended = findNamed(page, "endedSection")
        compare(findNamed(live, "sectionHeader").count, 1)
        compare(findNamed(ended, "sectionHeader").count, 3)
        const row = findNamed(live, "rows").itemAtIndex(0)
        const maker = findNamed(row, "maker")
        verify(maker.visible)
        compare(maker.width, 120)

        const own = make({ phase: "ready", links: links, drive: "Media", everyone: false, policy: test.open })
        verify(!findNamed(findNamed(findNamed(own, "liveSection"), "rows").itemAtIndex(0), "maker").visible)
    }

    function test_all_ended_shows_live_at_zero() {
        const page = make({ phase: "ready", links: S.links.slice(1), drive: null, everyone: false, policy: test.open })
        compare(findNamed(findNamed(page, "liveSection"), "sectionHeader").count, 0)
        compare(findNamed(findNamed(page, "liveSection"), "rows").count, 0)
        verify(findNamed(page, "endedSection").visible)
    }

    function test_double_click_opens_and_a_single_click_does_nothing() {
        const page = make({ phase: "ready", links: S.links, drive: null, everyone: false, policy: test.open })
        const row = findNamed(findNamed(page, "liveSection"), "rows").itemAtIndex(0)
        const pressable = findNamed(row, "pressable")
        mouseClick(pressable, 4, 4)
        compare(opens.count, 0)
        mouseDoubleClickSequence(pressable, 4, 4)
        compare(opens.count, 1)
        compare(opens.signalArguments[0][0].id, "l1")
    }

    function test_only_the_rows_in_view_are_built() {
        const many = []
        for (let i = 0; i < 2000; ++i) many.push(S.link("m" + i, "live", {}))
        const page = make({ phase: "ready", links: many, drive: null, everyone: false, policy: test.open }, { viewHeight: 600 })
        const rows = findNamed(findNamed(page, "liveSection"), "rows")
        compare(rows.count, 2000)
        tryVerify(() => rows.itemAtIndex(0) !== null && rows.itemAtIndex(1999) === null)
        // Scrolled to the end: the last rows are built, the first let go.
        page.viewTop = page.height - 600
        tryVerify(() => rows.itemAtIndex(1999) !== null)
        verify(rows.itemAtIndex(0) === null)
    }
}
