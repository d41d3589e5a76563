import QtQuick
import QtTest
import Pelk.Design
import Pelk.Settings

// A question asked through the host and shown by the hosting overlay: the confirming answer
// leaves it up for the handler, cancel, Escape and the dimmed area dismiss before the handler
// hears, a second question replaces the first without its handler being called, and a busy
// question cannot be confirmed but can still be cancelled.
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
