import QtQuick
import QtTest
import Pelk.Design
import Pelk.Models

Item {
    id: stage
    width: 400
    height: 400

    Component { id: entryMaker; RecoveryKeyEntry { width: 320 } }
    Component { id: calloutMaker; RecoverCallout { } }
    Component { id: closeSpy; SignalSpy { signalName: "close" } }
    FontMetrics { id: metrics }

    TestCase {
        name: "RecoveryKeyEntry"
        when: windowShown

        property var entry
        property var model
        property var closed

        function init() {
            model = recovery.fresh()
            entry = createTemporaryObject(entryMaker, stage, { model: model })
            verify(entry)
            closed = createTemporaryObject(closeSpy, stage, { target: entry })
        }
        // Equal to the 8 bits a text's colour keeps.
        function sameColour(a, b) {
            return Math.abs(a.r - b.r) < 1 / 255 && Math.abs(a.g - b.g) < 1 / 255 && Math.abs(a.b - b.b) < 1 / 255 && a.a === b.a
        }
        function part(name) {
            const item = findChild(entry, name)
            verify(item, name)
            return item
        }
        function type(text) {
            for (let i = 0; i < text.length; ++i) keyClick(text[i])
        }
        // Types, opens with Return and waits for the attempt to reach its worker.
        function openWith(text) {
            const before = recovery.started()
            type(text)
            keyClick(Qt.Key_Return)
            compare(model.phase, RecoverModel.Opening)
            tryVerify(function() { return recovery.started() === before + 1 })
        }
        function shown(names) {
            const all = ["opened", "stillClosed", "done", "title", "silent", "cancelSilent", "tryAgain", "lead", "key",
                         "counter", "refusal", "working", "slow", "cancel", "openDrives"]
            for (const name of all) compare(part(name).visible, names.indexOf(name) >= 0, name)
        }

        function test_typingCountsCharactersAndTheFieldHasTheFocus() {
            shown(["title", "lead", "key", "counter", "cancel", "openDrives"])
            verify(part("key").activeFocus)
            verify(entry.focused)
            compare(part("counter").text, "0 of 35")
            verify(!part("openDrives").enabled)
            type("abc de-f")
            compare(model.typed, "abc de-f")
            compare(part("counter").text, "6 of 35")
            verify(part("openDrives").enabled)
            compare(part("title").text, "Use your Recovery Kit")
            compare(part("title").font.bold, Tokens.textStyle("headline").bold)
            compare(part("lead").text, "Type the key from your Recovery Kit. It is checked on this device and never sent anywhere.")
            compare(part("key").placeholderText, "Recovery key")
            compare(part("key").Accessible.name, "Recovery key")
            // The body's monospaced form: every character one advance.
            metrics.font = part("key").font
            compare(metrics.advanceWidth("iiii"), metrics.advanceWidth("WWWW"))
            compare(part("key").font.pixelSize, Tokens.textStyle("body").pixelSize)
        }

        // Spaces and hyphens count for nothing: the button stays off and Return does nothing.
        function test_separatorsOnlyOpenNothing() {
            const before = recovery.started()
            type(" - -  -")
            compare(part("counter").text, "0 of 35")
            verify(!part("openDrives").enabled)
            keyClick(Qt.Key_Return)
            compare(model.phase, RecoverModel.Typing)
            compare(recovery.started(), before)
        }

        // Stacked 8 apart, leading-aligned, in the width given.
        function test_linesStackEightApart() {
            type("2000Y")
            const order = ["title", "lead", "key", "counter"]
            for (let i = 1; i < order.length; ++i) {
                const above = part(order[i - 1])
                const below = part(order[i])
                compare(below.y - (above.y + above.height), 8, order[i])
                compare(below.x, 0, order[i])
            }
            compare(part("key").width, 320)
        }

        function test_aSlowRecoveryThenTwoDrivesOpen() {
            openWith("2000Y-00000")
            shown(["title", "lead", "key", "counter", "working", "cancel", "openDrives"])
            verify(!part("key").enabled)
            verify(!part("openDrives").enabled)
            compare(part("working").Accessible.name, "Opening your drives")
            recovery.advance(2999)
            verify(!part("slow").visible)
            recovery.advance(1)
            verify(part("slow").visible)
            compare(part("slow").text, "Still opening. A big drive can take a minute.")
            recovery.opened(2, 0)
            tryCompare(model, "phase", RecoverModel.Opened)
            shown(["opened", "done"])
            compare(part("opened").text, "You're back in. Your files weren't touched. 2 drives are open on this device.")
            compare(part("opened").symbol, "checkmark.circle.fill")
            compare(part("opened").color, entry.Environment.palette.signalSuccess)
            compare(recovery.lastTyped(), "2000Y-00000")
            compare(model.typed, "")
            // Done is the default action.
            keyClick(Qt.Key_Return)
            compare(closed.count, 1)
        }

        function test_oneOpenedOneStillClosed() {
            openWith("2000Y")
            recovery.opened(1, 1)
            tryCompare(model, "phase", RecoverModel.Opened)
            shown(["opened", "stillClosed", "done"])
            compare(part("opened").text, "You're back in. Your files weren't touched. 1 drive is open on this device.")
            compare(part("stillClosed").text, "1 drive on this device is closed. They need a different key.")
            verify(sameColour(part("stillClosed").color, entry.Environment.palette.ink2))
            mouseClick(part("done"))
            compare(closed.count, 1)
        }

        // A recovery that ends sooner than 3 seconds is never marked slow.
        function test_aQuickRecoveryIsNeverSlow() {
            openWith("2000Y")
            recovery.advance(2000)
            recovery.opensNoDrive()
            tryCompare(model, "phase", RecoverModel.Refused)
            recovery.advance(5000)
            verify(!part("slow").visible)
            compare(part("refusal").text, "That key doesn't open the drives on this device. If you made a newer Recovery Kit, use that one. Your files weren't touched.")
        }

        // The letter U: its sentence, an empty field that has the focus again, the title kept.
        function test_theLetterU() {
            openWith("U")
            recovery.refusedU()
            tryCompare(model, "phase", RecoverModel.Refused)
            shown(["title", "lead", "key", "counter", "refusal", "cancel", "openDrives"])
            compare(part("refusal").text, "The letter U isn't used in a Recovery Kit key. Check that character.")
            compare(part("refusal").symbol, "exclamationmark.triangle.fill")
            compare(part("refusal").color, entry.Environment.palette.signalDanger)
            verify(part("refusal").selectable)
            compare(part("key").text, "")
            compare(part("counter").text, "0 of 35")
            verify(part("key").enabled)
            tryVerify(function() { return part("key").activeFocus })
            // Typing again keeps the refusal until the next attempt.
            type("2")
            compare(model.phase, RecoverModel.Refused)
            verify(part("openDrives").enabled)
        }

        function test_noDaemonClient() {
            openWith("2000Y")
            recovery.noClient()
            tryCompare(model, "phase", RecoverModel.Unreachable)
            shown(["title", "silent", "cancelSilent", "tryAgain"])
            compare(part("silent").text, "PELK DRIVE's helper isn't answering, so nothing was tried. Your files weren't touched. Quit and reopen PELK DRIVE, then try again.")
            compare(part("silent").symbol, "wifi.slash")
            compare(part("silent").color, entry.Environment.palette.signalWarning)
            verify(part("silent").selectable)
            mouseClick(part("tryAgain"))
            compare(model.phase, RecoverModel.Typing)
            // Once more, with Return for Try again and then Cancel.
            openWith("2000Y")
            recovery.noClient()
            tryCompare(model, "phase", RecoverModel.Unreachable)
            keyClick(Qt.Key_Return)
            compare(model.phase, RecoverModel.Typing)
            mouseClick(part("cancel"))
            compare(closed.count, 1)
        }
    }

    TestCase {
        name: "RecoverCallout"
        when: windowShown

        function test_sentenceAndButton_data() {
            return [
                { tag: "one", closed: 1, text: "1 drive on this device is closed." },
                { tag: "three", closed: 3, text: "3 drives on this device are closed." },
            ]
        }
        function test_sentenceAndButton(data) {
            const callout = createTemporaryObject(calloutMaker, stage, { closed: data.closed, width: 380 })
            const label = findChild(callout, "closed")
            const button = findChild(callout, "useKit")
            compare(label.text, data.text)
            compare(label.symbol, "lock.fill")
            compare(label.color, callout.Environment.palette.signalWarning)
            compare(button.text, "Use your Recovery Kit")
            const spy = createTemporaryObject(closeSpy, stage, { target: callout, signalName: "open" })
            mouseClick(button)
            compare(spy.count, 1)
            // On one baseline; the button at the trailing edge.
            compare(label.y + label.baselineOffset, button.y + button.baselineOffset)
            compare(button.x + button.width, callout.width)
        }

        // Narrow, the sentence wraps rather than being cut short.
        function test_wrapsWhenNarrow() {
            const callout = createTemporaryObject(calloutMaker, stage, { closed: 12, width: 260 })
            const text = findChild(findChild(callout, "closed"), "text")
            verify(text.lineCount > 1, String(text.lineCount))
            verify(text.contentWidth <= text.width)
        }
    }
}
