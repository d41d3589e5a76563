import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.SafeguardScenes

Item {
    width: 440
    height: 600

    SafeguardScene { id: scene }
    SafeguardSheet { id: sheet; safeguards: scene.safeguards; x: 20; y: 20 }

    TestCase {
        name: "SafeguardSheet"
        when: windowShown

        function find(name) { return findChild(sheet, name) }
        function rightOf(item) { return item.mapToItem(sheet, item.width, 0).x }
        function leftOf(item) { return item.mapToItem(sheet, 0, 0).x }
        function topOf(item) { return item.mapToItem(sheet, 0, 0).y }

        function init() { scene.scene = "" }

        function test_nothingOpenDrawsNothing() {
            compare(sheet.visible, false)
        }

        function test_aQuestionShowsItsCostAndThreeKeys() {
            scene.scene = "question"
            waitForRendering(Frame.asked(sheet))
            compare(sheet.visible, true)
            compare(sheet.width, 400)
            verify(find("cost").text.startsWith("3 open files on this drive, in tail, gedit."))
            compare(find("nameField").visible, false)
            compare(find("refusal").visible, false)
            const cancel = find("cancel"), confirm = find("confirm"), alternate = find("alternate")
            compare(confirm.text, "Eject Anyway")
            compare(alternate.text, "Wait")
            // Cancel, the confirming words, then the alternate as the default key at the right edge,
            // inside the sheet's 20-point inset, below the cost line.
            verify(rightOf(cancel) <= leftOf(confirm))
            verify(rightOf(confirm) <= leftOf(alternate))
            fuzzyCompare(rightOf(alternate), sheet.width - 20, 1)
            verify(alternate.prominent && !confirm.prominent)
            verify(topOf(confirm) >= topOf(find("cost")) + find("cost").height)
            mouseClick(alternate)
            compare(scene.ran, "alternate")
            compare(sheet.visible, false)
        }

        function test_theTypedNameQuestionRefusesOtherCaseThenPassesTheName() {
            scene.scene = "typed"
            waitForRendering(Frame.asked(sheet))
            const field = find("nameField")
            compare(field.visible, true)
            compare(find("instruction").text, "Type Design Team to continue.")
            compare(find("refusal").text, "Type Design Team exactly to continue.")
            verify(topOf(find("refusal")) >= topOf(field) + field.height)
            compare(find("alternate").visible, false)
            verify(find("confirm").prominent)
            mouseClick(field)
            keySequence(StandardKey.SelectAll)
            keyClick(Qt.Key_Backspace)
            for (const c of " Design Team")
                keyClick(c)
            compare(scene.safeguards.typed, " Design Team")
            mouseClick(find("confirm"))
            compare(scene.ran, "go")
        }

        function test_aRefusalShowsItsSentenceAndDismisses() {
            scene.scene = "refused"
            waitForRendering(Frame.asked(sheet))
            compare(find("title").visible, false)
            compare(find("refusal").text,
                    "PELK DRIVE stopped an eject that no question you answered allowed, so nothing ran. Collect diagnostics and send them to us.")
            compare(find("cancel").visible, false)
            const dismiss = find("dismiss")
            verify(dismiss.visible)
            verify(find("refusal").lineCount >= 2)
            mouseClick(dismiss)
            compare(sheet.visible, false)
            compare(scene.safeguards.refusal, "")
        }

        function test_longTextsWrapInsideTheSheet() {
            scene.scene = "long"
            waitForRendering(Frame.asked(sheet))
            const title = find("title"), cost = find("cost")
            verify(title.lineCount >= 2)
            verify(cost.lineCount >= 3)
            compare(cost.width, 360)
            verify(sheet.height >= topOf(find("confirm")) + find("confirm").height + 20 - 1)
            mouseClick(find("cancel"))
            compare(scene.ran, "cancelled")
        }
    }
}
