import QtQuick
import QtTest
import Pelk.Design
import Pelk.Settings

// A question asked through the host and shown by the hosting overlay: the confirming answer
// leaves it up for the handler, cancel, Escape and the dimmed area dismiss before the handler
// hears, a second question replaces the first without its handler being called, and a busy
// question cannot be confirmed but can still be cancelled; a question with a name to type shows its
// field and enables the confirming button only once the name is typed.
Item {
    id: root
    width: 900
    height: 700

    Component { id: hostingOf; ConfirmHosting {} }

    readonly property var question: ({
        title: "Restore the Mar 3, 4:05 PM version of clip.mov?",
        body: "It becomes clip.mov for everyone who opens it on Studio.",
        verb: "Restore", cancel: "Cancel", destructive: false,
        who: "Everyone who opens clip.mov on Studio.", undo: "Restore the version it replaced any time."
    })

    TestCase {
        name: "Confirm"
        when: windowShown

        function hosting() {
            const h = createTemporaryObject(hostingOf, root)
            return h
        }
        function answersOf(h) {
            const heard = []
            h.host.ask(root.question, function(answer) { heard.push([answer, h.host.confirm !== null]) })
            return heard
        }

        function test_verbLeavesTheQuestionUpForTheHandler() {
            const h = hosting()
            const heard = answersOf(h)
            const card = findChild(h, "confirmCard")
            tryCompare(findChild(h, "questionOverlay"), "opacity", 1)
            compare(findChild(card, "confirmTitle").text, root.question.title)
            mouseClick(findChild(card, "confirmVerb"))
            compare(heard, [["verb", true]])
            verify(h.host.confirm !== null)
            h.host.dismiss()
            compare(h.host.confirm, null)
            compare(h.host.handler, null)
        }

        function test_everyWayOutDismissesFirst_data() {
            return [{ tag: "cancel button" }, { tag: "Escape" }, { tag: "dimmed area" }]
        }
        function test_everyWayOutDismissesFirst(data) {
            const h = hosting()
            const heard = answersOf(h)
            const overlay = findChild(h, "questionOverlay")
            tryCompare(overlay, "opacity", 1)
            if (data.tag === "cancel button") mouseClick(findChild(h, "confirmCancel"))
            else if (data.tag === "Escape") { overlay.forceActiveFocus(); keyClick(Qt.Key_Escape) }
            else mouseClick(findChild(overlay, "scrim"), 5, 5)
            compare(heard, [["cancel", false]])
        }

        function test_aSecondQuestionReplacesTheFirst() {
            const h = hosting()
            const first = answersOf(h)
            h.host.typed = "something"
            const second = answersOf(h)
            compare(h.host.typed, "")
            h.host.answer("cancel")
            compare(first, [])
            compare(second, [["cancel", false]])
            h.host.answer("verb")  // nobody asks any more: nothing is called
            compare(second.length, 1)
        }

        function test_theTypedNameEnablesTheConfirmingButton_data() {
            return [
                { tag: "nothing typed", name: "Studio", typed: "", passes: false },
                { tag: "lower case", name: "Studio", typed: "studio", passes: true },
                { tag: "upper case", name: "Studio", typed: "STUDIO", passes: true },
                { tag: "exact", name: "Studio", typed: "Studio", passes: true },
                { tag: "spaces and tabs around", name: "Studio", typed: " \tStudio  ", passes: true },
                { tag: "a line break after", name: "Studio", typed: "Studio\n", passes: false },
                { tag: "a space inside", name: "Studio", typed: "Stu dio", passes: false },
                { tag: "longer", name: "Studio", typed: "Studios", passes: false },
                { tag: "an empty name, nothing typed", name: "", typed: "", passes: true },
                { tag: "an empty name, spaces typed", name: "", typed: "   ", passes: true },
            ]
        }
        function test_theTypedNameEnablesTheConfirmingButton(data) {
            const h = hosting()
            const heard = []
            h.host.ask(Object.assign({}, root.question, { typeName: data.name, destructive: true }),
                       function(answer) { heard.push(answer) })
            tryCompare(findChild(h, "questionOverlay"), "opacity", 1)
            const field = findChild(h, "confirmNameField")
            verify(field.visible)
            compare(field.placeholderText, data.name)
            compare(findChild(h, "confirmNamePrompt").text, "Type " + data.name + " to confirm")
            compare(field.Accessible.name, "Type " + data.name + " to confirm")
            verify(findChild(h, "confirmVerb").enabled === (data.name === ""))
            h.host.typed = data.typed
            compare(field.text, data.typed)
            compare(findChild(h, "confirmVerb").enabled, data.passes)
            // A click on a disabled button stays with the card: nothing is answered.
            mouseClick(findChild(h, "confirmVerb"))
            compare(heard, data.passes ? ["verb"] : [])
            verify(h.host.confirm !== null)
        }

        function test_typingIntoTheFieldReachesTheHostAndANextQuestionStartsEmpty() {
            const h = hosting()
            h.host.ask(Object.assign({}, root.question, { typeName: "Studio" }), function() {})
            tryCompare(findChild(h, "questionOverlay"), "opacity", 1)
            const field = findChild(h, "confirmNameField")
            mouseClick(field)
            keyClick(Qt.Key_S)
            keyClick(Qt.Key_T)
            compare(h.host.typed, "st")
            h.host.dismiss()
            h.host.ask(Object.assign({}, root.question, { typeName: "Studio" }), function() {})
            compare(field.text, "")
        }

        function test_aClickOnTheCardItselfDoesNotDismissIt() {
            const h = hosting()
            const heard = answersOf(h)
            tryCompare(findChild(h, "questionOverlay"), "opacity", 1)
            mouseClick(findChild(h, "confirmTitle"))
            mouseClick(findChild(h, "confirmCard"), 4, 4)
            compare(heard, [])
            verify(h.host.confirm !== null)
        }

        function test_aQuestionWithoutANameHasNoField() {
            const h = hosting()
            answersOf(h)
            tryCompare(findChild(h, "questionOverlay"), "opacity", 1)
            verify(!findChild(h, "confirmName").visible)
            verify(findChild(h, "confirmVerb").enabled)
        }

        function test_busyCannotBeConfirmed() {
            const h = hosting()
            const heard = answersOf(h)
            h.host.busy = "Restoring\u2026"
            tryCompare(findChild(h, "questionOverlay"), "opacity", 1)
            const verb = findChild(h, "confirmVerb")
            compare(verb.text, "Restoring\u2026")
            verify(!verb.enabled)
            verify(findChild(h, "confirmCancel").enabled)
            mouseClick(findChild(h, "confirmCancel"))
            compare(heard, [["cancel", false]])
            compare(h.host.busy, undefined)
        }
    }
}
