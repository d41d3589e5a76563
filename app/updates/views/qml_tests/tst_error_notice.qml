import QtQuick
import QtTest
import Pelk.Design
import Pelk.Updates

// The updater error notice's window over a real notice value: up on top and not modal, its two
// texts laid out as the value reads them, OK and Escape taking it down, a later error shown fresh,
// and a second error replacing the first.
Item {
    id: root
    width: 400
    height: 300

    Component { id: noticeMaker; UpdateErrorNotice {} }

    TestCase {
        name: "UpdateErrorNotice"
        when: windowShown

        function child(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        function made() {
            const value = noticeRig.make()
            return { value: value, window: createTemporaryObject(noticeMaker, root, { notice: value }) }
        }

        function test_withoutSuggestionTheTitleIsUpdateErrorOverTheDescription() {
            const n = made()
            verify(!n.window.visible)
            n.value.show("update refused: invalid signature (E3001)", "")
            verify(n.window.visible)
            compare(n.window.modality, Qt.NonModal)
            verify(n.window.flags & Qt.WindowStaysOnTopHint)
            const message = child(n.window.contentItem, "message")
            const informative = child(n.window.contentItem, "informative")
            compare(message.text, "Update Error!")
            compare(informative.text, "update refused: invalid signature (E3001)")
            // The message over the text, both inside the 24-pixel inset of the 420-wide window.
            compare(n.window.width, 420)
            waitForRendering(n.window.contentItem)
            tryVerify(() => message.height > 0
                      && informative.mapToItem(null, 0, 0).y >= message.mapToItem(null, 0, message.height).y)
            compare(message.mapToItem(null, 0, 0).x, 24)
            compare(informative.width, 420 - 48)
        }

        function test_aSuggestionBecomesTheTextUnderTheDescription() {
            const n = made()
            n.value.show("The feed could not be read.", "Check the connection and try again.")
            compare(child(n.window.contentItem, "message").text, "The feed could not be read.")
            compare(child(n.window.contentItem, "informative").text, "Check the connection and try again.")
        }

        function test_okAndEscapeTakeItDownAndALaterErrorShowsAgain() {
            const n = made()
            n.value.show("first", "")
            mouseClick(child(n.window.contentItem, "ok"))
            verify(!n.window.visible)
            verify(!n.value.shown)
            n.value.show("second", "")
            verify(n.window.visible)
            compare(child(n.window.contentItem, "informative").text, "second")
            n.value.show("third", "")
            compare(child(n.window.contentItem, "informative").text, "third")
            tryVerify(() => n.window.active)
            keyClick(Qt.Key_Escape)
            verify(!n.value.shown)
        }
    }
}
