import QtQuick
import QtTest
import Pelk.Design
import Pelk.Settings
import Pelk.Share
import Pelk.Team

// The keys as assistive tools read them (`accessibility`, through each one's accessible interface):
// one drawn disabled (a plain key, a glyph button, a row button, the danger key, a choice the rail
// refuses, the Plan tab's "Transfer…" while it is not offered) is disabled for them, offers no
// action, and a tool's press of it is refused and runs nothing; an enabled one keeps its role and
// name and its Press does what a click does. A row's texts are read as its parts, enabled or not,
// each naming the row as its parent; a key's label and a glyph are not parts of their own.
TestCase {
    id: test
    name: "ToolsReadDisabled"
    width: 700
    height: 400
    visible: true
    when: windowShown

    Component { id: keyOf; KeyButton { text: "Sign in" } }
    Component {
        id: rowOf
        RowButton {
            width: 200
            height: 40
            Accessible.name: "Open the drive"
            // Texts as the views mark those tools read: the line below a plain item is found too.
            contentItem: Column {
                Text { text: "Work"; Accessible.role: Accessible.StaticText; Accessible.name: text }
                Item { Text { text: "Uploading"; Accessible.role: Accessible.StaticText; Accessible.name: text } }
            }
        }
    }
    Component { id: glyphOf; GlyphButton { Accessible.name: "Close"; contentItem: Text { text: "\u00d7" } } }
    Component { id: dangerOf; DangerKeyButton { text: "Retire this drive\u2026" } }
    Component {
        id: railOf
        ChoiceRail {
            width: 300
            label: "Role"
            choices: [{ value: "member", label: "Member" }, { value: "admin", label: "Admin" },
                      { value: "guest", label: "Guest" }]
            picked: "member"
            allowed: function(value) { return value !== "guest" }
            why: "Only the Owner invites Guests"
        }
    }
    // The Plan tab's controller as far as the tab asks it: its view and the two verbs.
    Component {
        id: controllerOf
        QtObject {
            property var view: ({})
            property int transfers: 0
            function transfer() { ++transfers }
            function openBilling() {}
        }
    }
    Component { id: planOf; OrgPlan { width: 600 } }
    SignalSpy { id: spy }

    function findIn(item, name) {
        if (item.objectName === name) return item
        for (var i = 0; i < item.children.length; ++i) {
            var found = findIn(item.children[i], name)
            if (found) return found
        }
        return null
    }

    // {button, done}: the key the row is about, and how many times its action ran.
    function keyFor(data) {
        if (data.maker) {
            var button = createTemporaryObject(data.maker, test, { enabled: data.enabled })
            spy.clear(); spy.signalName = "clicked"; spy.target = button
            return { button: button, done: function() { return spy.count } }
        }
        if (data.segment !== undefined) {
            var rail = createTemporaryObject(railOf, test)
            spy.clear(); spy.signalName = "pick"; spy.target = rail
            var segment = rail.segmentAt(data.segment)
            var pressable = null
            for (var i = 0; i < segment.children.length; ++i)
                if (segment.children[i].Accessible.name === segment.modelData.label) pressable = segment.children[i]
            return { button: pressable, done: function() { return spy.count } }
        }
        var controller = createTemporaryObject(controllerOf, test, { view: { plan: data.plan } })
        var plan = createTemporaryObject(planOf, test, { controller: controller })
        return { button: findIn(plan, "transferKey"), done: function() { return controller.transfers } }
    }

    function test_read_data() {
        var offered = { hasAdmins: true, transferEnabled: true, transferSoon: false }
        return [
            { tag: "key", maker: keyOf, enabled: true, name: "Sign in" },
            { tag: "disabled key", maker: keyOf, enabled: false, name: "Sign in" },
            { tag: "row button", maker: rowOf, enabled: true, name: "Open the drive", parts: ["Work", "Uploading"] },
            { tag: "disabled row button", maker: rowOf, enabled: false, name: "Open the drive",
              parts: ["Work", "Uploading"] },
            { tag: "glyph button", maker: glyphOf, enabled: true, name: "Close" },
            { tag: "disabled glyph button", maker: glyphOf, enabled: false, name: "Close" },
            { tag: "danger key", maker: dangerOf, enabled: true, name: "Retire this drive\u2026" },
            { tag: "disabled danger key", maker: dangerOf, enabled: false, name: "Retire this drive\u2026" },
            { tag: "picked segment", segment: 0, enabled: true, name: "Member", selected: true },
            { tag: "allowed segment", segment: 1, enabled: true, name: "Admin" },
            { tag: "refused segment", segment: 2, enabled: false, name: "Guest",
              description: "Only the Owner invites Guests" },
            { tag: "Transfer offered", plan: offered, enabled: true, name: "Transfer\u2026" },
            { tag: "Transfer while offline", enabled: false, name: "Transfer\u2026",
              plan: { hasAdmins: true, transferEnabled: false, transferSoon: false } },
            { tag: "Transfer coming soon", enabled: false, name: "Transfer\u2026",
              plan: { hasAdmins: true, transferEnabled: false, transferSoon: true } },
        ]
    }
    function test_read(data) {
        var key = keyFor(data)
        verify(key.button)
        // What is drawn and what tools hear agree.
        compare(key.button.enabled, data.enabled)
        var read = accessibility.read(key.button)
        verify(read.known)
        compare(read.role, Accessible.Button)
        compare(read.name, data.name)
        compare(read.description, data.description || "")
        compare(read.selected, !!data.selected)
        compare(read.disabled, !data.enabled)
        compare(read.parts, data.parts || [])
        verify(read.partsLeadBack)
        if (data.enabled) {
            verify(read.actions.indexOf("Press") >= 0, read.actions)
        } else {
            compare(read.actions.length, 0, read.actions)
            verify(!read.focusable)
        }
        compare(accessibility.press(key.button), data.enabled)
        compare(key.done(), data.enabled ? 1 : 0)
    }
}
