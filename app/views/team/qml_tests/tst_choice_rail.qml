import QtQuick
import QtTest
import Pelk.Share

// The rail as a screen reader meets it: each segment is a button whose Press picks its value, as a
// click does, also the picked one; a refused segment answers no Press.
TestCase {
    id: test
    name: "ChoiceRailPress"
    width: 400
    height: 100
    visible: true
    when: windowShown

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
    SignalSpy { id: picks; signalName: "pick" }

    // The segment's own accessible item: the one a screen reader lists by the segment's label.
    function pressable(segment) {
        for (var i = 0; i < segment.children.length; ++i)
            if (segment.children[i].Accessible.name === segment.modelData.label) return segment.children[i]
        return null
    }

    function test_press_data() {
        return [
            { tag: "another segment", index: 1, picks: ["admin"] },
            { tag: "the picked segment", index: 0, picks: ["member"] },
            { tag: "a refused segment", index: 2, picks: [] },
        ]
    }
    function test_press(data) {
        var rail = createTemporaryObject(railOf, test)
        picks.clear()
        picks.target = rail
        var button = pressable(rail.segmentAt(data.index))
        verify(button, "the segment is named by its label to a screen reader")
        button.Accessible.pressAction()
        compare(picks.signalArguments.map(a => a[0]), data.picks)
    }
}
