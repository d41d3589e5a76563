import QtQuick
import QtTest
import Pelk.Design
import Pelk.Settings
import Pelk.Share
import "../testing/views/ShareScenes.js" as S

// A link's row: its padding, height and dimming, the keys and menu its life offers and what they
// ask, who has it open now, and turning it off through a confirmation host or, without one, the
// owner.
TestCase {
    id: test
    name: "LinkRow"
    width: 700
    height: 200
    visible: true
    when: windowShown

    Component {
        id: rowOf
        LinkRow { width: 600; now: S.now; host: null }
    }
    Component { id: hostOf; ConfirmHost {} }
    SignalSpy { id: renews; signalName: "renew" }
    SignalSpy { id: edits; signalName: "edit" }
    SignalSpy { id: turnOffs; signalName: "turnOff" }
    SignalSpy { id: confirms; signalName: "confirmTurnOff" }

    function findNamed(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found) return found
        }
        return null
    }
    function make(props) {
        const row = createTemporaryObject(rowOf, test, props)
        verify(row)
        for (const spy of [renews, edits, turnOffs, confirms]) { spy.clear(); spy.target = row }
        waitForRendering(row)
        return row
    }
    function entry(row, verb) {
        for (const e of row.menu.entries) if (e.id === verb) return e
        return null
    }

    function test_layout_and_dimming_data() {
        return [{ tag: "live", life: "live", opacity: 1 }, { tag: "turnedOff", life: "turnedOff", opacity: 0.8 },
                { tag: "expired", life: "expired", opacity: 0.8 }, { tag: "removed", life: "removed", opacity: 0.8 }]
    }
    function test_layout_and_dimming(data) {
        const row = make({ link: S.link("a", data.life, {}), showItem: true })
        verify(row.height >= 56)
        compare(row.opacity, data.opacity)
        const layout = findNamed(row, "rowLayout")
        compare(layout.x, 12)
        compare(layout.y, 8)
        compare(row.width - (layout.x + layout.width), 8)
        compare(row.height - (layout.y + layout.height), 8)
        compare(findNamed(row, "kindWell").width, 32)
        compare(findNamed(row, "lifeTag").life, data.life)
    }

    function test_keys_and_menu_by_life_data() {
        return [
            { tag: "live", life: "live", newer: null, editing: false, keys: ["key-copy", "key-edit"], menu: 4 },
            { tag: "live with a newer version", life: "live", newer: "Cut 4", editing: false,
              keys: ["key-update", "key-copy", "key-edit"], menu: 5 },
            { tag: "turned off", life: "turnedOff", newer: "Cut 4", editing: false, keys: ["key-renew"], menu: 1 },
            { tag: "expired", life: "expired", newer: null, editing: false, keys: ["key-renew"], menu: 1 },
            { tag: "removed", life: "removed", newer: null, editing: false, keys: [], menu: 0 },
        ]
    }
    function test_keys_and_menu_by_life(data) {
        const row = make({ link: S.link("a", data.life, { newer: data.newer }), editing: data.editing })
        for (const k of ["key-update", "key-copy", "key-edit", "key-renew"])
            compare(findNamed(row, k) !== null, data.keys.indexOf(k) >= 0, k)
        compare(row.menu.entries.length, data.menu)
        if (data.life === "turnedOff" || data.life === "expired") {
            mouseClick(findNamed(row, "key-renew"))
            entry(row, "renew").run()
            compare(renews.count, 2)
        }
        if (data.newer && data.life === "live")
            verify(findNamed(row, "key-update").help.startsWith("Cut 4 "))
    }

    // The settings key opens the link's settings, and while they are open closes them.
    function test_settings_key_and_entry() {
        const row = make({ link: S.link("a", "live", {}) })
        compare(findNamed(row, "key-edit").title, "Settings")
        mouseClick(findNamed(row, "key-edit"))
        compare(edits.signalArguments[0][0].id, "a")
        const open = make({ link: S.link("a", "live", {}), editing: true })
        compare(findNamed(open, "key-edit").title, "Done")
        compare(entry(open, "edit").title, "Close link settings")
        entry(open, "edit").run()
        compare(edits.signalArguments[0][0], null)
    }

    function test_open_now_data() {
        return [
            { tag: "the one person", people: [S.ana], openNow: S.ana.email, line: "Open now \u00b7" },
            { tag: "one of two", people: [S.ana, S.zo], openNow: S.ana.email, line: S.ana.email + " has it open now \u00b7" },
            { tag: "someone else", people: [S.ana], openNow: "Bo Lind", line: "Bo Lind has it open now \u00b7" },
            { tag: "nobody", people: [S.ana], openNow: null, line: "" },
        ]
    }
    function test_open_now(data) {
        const row = make({ link: S.link("a", "live", { people: data.people, openNow: data.openNow }) })
        compare(findNamed(row, "openNow").text, data.line)
        compare(findNamed(row, "openNowEye").visible, data.line !== "")
        compare(findNamed(row, "activity").text, "Not opened yet")
    }

    function test_turn_off_through_a_host_only_on_its_verb() {
        const host = createTemporaryObject(hostOf, test)
        const row = make({ link: S.link("a", "live", { openNow: "Bo Lind" }), host: host })
        entry(row, "turnOff").run()
        compare(host.confirm.title, "Turn off the link to Trailer final.mov?")
        compare(host.confirm.cancel, "Keep it on")
        verify(host.confirm.destructive)
        host.answer("cancel")
        compare(turnOffs.count, 0)
        compare(host.confirm, null)
        entry(row, "turnOff").run()
        host.answer("verb")
        compare(turnOffs.count, 1)
        compare(turnOffs.signalArguments[0][0].id, "a")
        compare(host.confirm, null)
        compare(confirms.count, 0)
    }

    function test_turn_off_without_a_host_asks_the_owner() {
        const row = make({ link: S.link("a", "live", {}) })
        entry(row, "turnOff").run()
        compare(confirms.count, 1)
        compare(confirms.signalArguments[0][0].id, "a")
        compare(turnOffs.count, 0)
    }
}
