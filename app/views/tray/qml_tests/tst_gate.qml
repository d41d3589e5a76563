import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.SafeguardScenes
import Pelk.Tray

// The gate panel over a Safeguards with each kind of panel open: nothing, a refusal, a question
// without a field, a typed confirmation, a question without a verb, and one with an alternate.
Item {
    id: root
    width: 440
    height: 600

    SafeguardScene { id: scene }
    Component {
        id: panelMaker
        Column {
            width: 424
            property alias gate: gate
            GatePanel { id: gate; width: 424; safeguards: scene.safeguards }
            Rectangle { objectName: "below"; width: 424; height: 10 }
        }
    }

    TestCase {
        name: "GatePanel"
        when: windowShown

        function make(name) {
            scene.scene = ""
            scene.scene = name
            const column = createTemporaryObject(panelMaker, root)
            verify(column)
            waitForRendering(Frame.asked(column))
            return column.gate
        }
        function child(gate, name) { return findChild(gate, name) }
        function sameColour(a, b) {
            return Math.abs(a.r - b.r) < 1 / 255 && Math.abs(a.g - b.g) < 1 / 255 && Math.abs(a.b - b.b) < 1 / 255
                && Math.abs(a.a - b.a) < 1 / 255
        }

        function test_nothing_open_takes_no_space() {
            const gate = make("")
            compare(gate.height, 0)
            verify(!gate.visible)
            compare(gate.parent.children[1].y, 0)
        }

        function test_the_wash_and_padding() {
            const gate = make("question")
            compare(gate.wash.radius, 12)
            const amber = gate.Environment.palette.signalWarning
            verify(sameColour(gate.wash.color, Qt.rgba(amber.r, amber.g, amber.b, 0.1)))
            compare(gate.content.x, 12)
            compare(gate.content.y, 12)
            compare(gate.height, gate.content.implicitHeight + 24)
            compare(child(gate, "title").mapToItem(gate, 0, 0).y, 12)
        }

        function test_refusal_with_dismiss() {
            const gate = make("refused")
            verify(gate.visible)
            verify(child(gate, "refusalSentence").visible)
            verify(child(gate, "refusalSentence").text.length > 0)
            verify(sameColour(child(gate, "refusalSentence").color, gate.Environment.palette.signalWarning))
            verify(!child(gate, "title").visible)
            verify(!child(gate, "cancel").visible)
            mouseClick(child(gate, "dismiss"))
            compare(scene.safeguards.panelKind, "")
            compare(gate.height, 0)
        }

        function test_clear_cache_question_has_no_field() {
            const gate = make("clearCache")
            compare(child(gate, "title").text, "Clear the offline cache?")
            verify(child(gate, "cost").visible)
            verify(!child(gate, "instruction").visible)
            verify(!child(gate, "nameField").visible)
            verify(child(gate, "cancel").visible)
            compare(child(gate, "go").text, "Clear Cache")
            verify(!child(gate, "alternate").visible)
            // Cancel on the left, the go button on the right.
            verify(child(gate, "cancel").mapToItem(gate, 0, 0).x < 20)
            compare(child(gate, "go").mapToItem(gate, child(gate, "go").width, 0).x, gate.width - 12)
            mouseClick(child(gate, "go"))
            compare(scene.ran, "go")
        }

        function test_typed_confirmation() {
            // The scene typed a wrong case of the name and pressed the go button.
            const gate = make("typed")
            compare(child(gate, "instruction").text, "Type Design Team to confirm.")
            verify(child(gate, "nameField").visible)
            compare(child(gate, "field").text, "design team")
            verify(child(gate, "refusal").visible, "the wrong name keeps the question with its refusal")
            compare(scene.safeguards.panelKind, "question")
            verify(child(gate, "refusal").mapToItem(gate, 0, 0).y > child(gate, "nameField").mapToItem(gate, 0, 0).y)
            // Clearing the field shows the name as its placeholder; typing writes `typed`.
            const field = child(gate, "field")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Delete)
            compare(scene.safeguards.typed, "")
            verify(child(gate, "placeholder").visible)
            compare(child(gate, "placeholder").text, "Design Team")
            for (const ch of "Design Team") keyClick(ch)
            compare(scene.safeguards.typed, "Design Team")
            mouseClick(child(gate, "go"))
            compare(scene.ran, "go")
            compare(scene.safeguards.panelKind, "")
        }

        function test_no_verb_titles_the_go_button() {
            const gate = make("noVerb")
            compare(child(gate, "go").text, "Eject Studio?")
            verify(!child(gate, "alternate").visible)
        }

        function test_the_alternate_takes_return() {
            const gate = make("question")
            verify(child(gate, "alternate").visible)
            compare(child(gate, "alternate").text, "Wait")
            compare(child(gate, "go").text, "Eject Anyway")
            verify(child(gate, "alternate").mapToItem(gate, 0, 0).x > child(gate, "go").mapToItem(gate, 0, 0).x)
            keyClick(Qt.Key_Return)
            compare(scene.ran, "alternate")
        }

        function test_cancel() {
            const gate = make("question")
            mouseClick(child(gate, "cancel"))
            compare(scene.ran, "cancelled")
            compare(gate.height, 0)
        }
    }
}
