import QtQuick
import QtTest
import Pelk.Design
import Pelk.Updates

// The updater error notice: its two forms of text, OK taking it down, a later error shown fresh,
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

        function test_withoutSuggestionTheTitleIsUpdateError() {
            const notice = createTemporaryObject(noticeMaker, root)
            notice.show("the update feed's signature does not check out", "")
            verify(notice.visible)
            compare(child(notice.contentItem, "message").text, "Update Error!")
            compare(child(notice.contentItem, "informative").text, "the update feed's signature does not check out")
            compare(notice.modality, Qt.NonModal)
            verify(notice.flags & Qt.WindowStaysOnTopHint)
        }

        function test_aSuggestionBecomesTheInformativeText() {
            const notice = createTemporaryObject(noticeMaker, root)
            notice.show("The feed could not be read.", "Check the connection and try again.")
            compare(child(notice.contentItem, "message").text, "The feed could not be read.")
            compare(child(notice.contentItem, "informative").text, "Check the connection and try again.")
        }

        function test_okTakesItDownAndALaterErrorShowsAgain() {
            const notice = createTemporaryObject(noticeMaker, root)
            notice.show("first", "")
            mouseClick(child(notice.contentItem, "ok"))
            verify(!notice.visible)
            notice.show("second", "")
            verify(notice.visible)
            compare(child(notice.contentItem, "informative").text, "second")
            notice.show("third", "")
            compare(child(notice.contentItem, "informative").text, "third")
        }
    }
}
