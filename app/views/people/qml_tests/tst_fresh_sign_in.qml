import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Account
import Pelk.Design
import Pelk.People

// The fresh sign-in's sheet and its host over the real FreshSignIn (`freshSignIn`, asked through
// `asker`), headless under reduce motion: 480 wide with 24 of padding about its column, the
// 40 by 40 lock tile, each phase's line and main key ("Signing in…" disabled while the browser
// runs), each key reaching its action by a click and by a screen reader's press, Escape as
// Cancel; the host up while a question is open and gone once it ends, with the caller answered.
TestCase {
    id: test
    name: "FreshSignIn"
    width: 900
    height: 700
    visible: true
    when: windowShown

    Component {
        id: sheetOf
        FreshSignInSheet {
            property int signIns: 0
            property int cancels: 0
            title: "Sign in again to make Bo an Admin"
            signIn: function() { signIns += 1 }
            cancel: function() { cancels += 1 }
        }
    }
    Component {
        id: hostOf
        Item {
            anchors.fill: parent
            Environment.reduceMotion: true
            FreshSignInHost { fresh: freshSignIn }
        }
    }

    function named(item, name) {
        if (item.objectName === name) return item
        for (var i = 0; i < item.children.length; ++i) {
            var found = named(item.children[i], name)
            if (found) return found
        }
        return null
    }
    function inSheet(item, name) { return named(item, name) }
    function frameIn(item, within) {
        var p = item.mapToItem(within, 0, 0)
        return [Math.round(p.x), Math.round(p.y), item.width, item.height]
    }

    function test_geometry() {
        var sheet = createTemporaryObject(sheetOf, test)
        waitForRendering(Frame.asked(sheet))
        compare(sheet.width, 480)
        var tile = inSheet(sheet, "lockTile")
        compare(frameIn(tile, sheet), [24, 24, 40, 40])
        var title = inSheet(sheet, "freshSignInTitle")
        compare(frameIn(title, sheet)[0], 24)
        compare(title.width, 432)
        compare(title.y, tile.y + 40 + 12)
        var main = inSheet(sheet, "freshSignInMain")
        var mainFrame = frameIn(main, sheet)
        compare(mainFrame[0] + mainFrame[2], 480 - 24, "the keys end 24 from the trailing edge")
        compare(mainFrame[1] + mainFrame[3], sheet.height - 24, "and 24 above the bottom")
        var cancel = inSheet(sheet, "freshSignInCancel")
        compare(frameIn(cancel, sheet)[0] + cancel.width + 8, mainFrame[0])
    }

    function test_phases_data() {
        return [
            { tag: "ask", phase: FreshSignIn.Ask, main: "Sign in again", enabled: true, waiting: false, failure: false },
            { tag: "signing in", phase: FreshSignIn.SigningIn, main: "Signing in\u2026", enabled: false, waiting: true, failure: false },
            { tag: "failed", phase: FreshSignIn.Failed, main: "Sign in again", enabled: true, waiting: false, failure: true },
        ]
    }
    function test_phases(data) {
        var sheet = createTemporaryObject(sheetOf, test, { phase: data.phase,
            failure: "The sign-in was closed before it finished. Nothing changed." })
        waitForRendering(Frame.asked(sheet))
        var main = inSheet(sheet, "freshSignInMain")
        compare(main.text, data.main)
        compare(main.Accessible.name, data.main)
        compare(main.enabled, data.enabled)
        compare(inSheet(sheet, "freshSignInWaiting").visible, data.waiting)
        var failure = inSheet(sheet, "freshSignInFailure")
        compare(failure.visible, data.failure)
        compare(failure.tone, "warning")
        compare(inSheet(sheet, "freshSignInCancel").enabled, true)

        // A click and a screen reader's press each run the key's action; a disabled key runs none.
        mouseClick(main)
        main.Accessible.pressAction()
        compare(sheet.signIns, data.enabled ? 2 : 0)
        var cancel = inSheet(sheet, "freshSignInCancel")
        compare(cancel.Accessible.name, "Cancel")
        mouseClick(cancel)
        cancel.Accessible.pressAction()
        compare(sheet.cancels, 2)
        sheet.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(sheet.cancels, 3, "Escape is Cancel in every phase")
    }

    function test_theHostFollowsTheQuestion() {
        asker.forget()
        var host = createTemporaryObject(hostOf, test)
        var overlay = named(host, "freshSignInOverlay")
        verify(overlay)
        compare(overlay.visible, false)
        asker.ask("Sign in again to make Bo an Admin")
        tryCompare(overlay, "visible", true)
        var sheet = named(host, "freshSignInSheet")
        compare(named(sheet, "freshSignInTitle").text, "Sign in again to make Bo an Admin")
        var centre = sheet.mapToItem(host, sheet.width / 2, sheet.height / 2)
        compare([Math.round(centre.x), Math.round(centre.y)], [test.width / 2, test.height / 2])

        // A second caller gets none at once; the first keeps waiting.
        asker.ask("another")
        compare(asker.answers, ["none"])
        compare(named(sheet, "freshSignInTitle").text, "Sign in again to make Bo an Admin")

        // Escape cancels: the question ends, its caller hears none, and the sheet goes.
        keyClick(Qt.Key_Escape)
        compare(asker.answers, ["none", "none"])
        tryCompare(overlay, "visible", false)
        compare(freshSignIn.asking, false)

        // A click on the scrim closes a question that waits for the person to start.
        asker.ask("Sign in again to make Gus an Admin")
        tryCompare(overlay, "visible", true)
        mouseClick(host, 10, 10)
        compare(asker.answers.length, 3)
        compare(freshSignIn.asking, false)

        // Without an account model the main key ends the question as a cancel does.
        asker.ask("Sign in again to make Cy an Admin")
        tryCompare(overlay, "visible", true)
        mouseClick(named(sheet, "freshSignInMain"))
        compare(asker.answers, ["none", "none", "none", "none"])
        tryCompare(overlay, "visible", false)
    }
}
