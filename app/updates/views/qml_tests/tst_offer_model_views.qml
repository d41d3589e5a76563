import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Updates

// The sheet and the time fields over a real offer model (offerRig): the model's surfaces, menus
// and rules as the program hands them to the views, its readings answered by the test and its
// clock moved by it.
Item {
    id: root
    width: 1280
    height: 800

    Component { id: overlayMaker; WhatsNewOverlay { width: 1280; height: 800 } }
    Component { id: digitsMaker; TimeDigits {} }

    readonly property string notes: "<p>Saves land faster.</p><p>Quieter fans. The cache lets the disk sleep.</p>"
                                    + "<p>Sharing: links for a whole folder</p>"

    TestCase {
        name: "OfferModelViews"
        when: windowShown

        function child(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        function sheetOver(model) {
            const o = createTemporaryObject(overlayMaker, root, { offer: model })
            // The menus come and go at once, so a click finds them where they stand.
            o.Environment.reduceMotion = true
            o.forceActiveFocus()
            return o
        }
        function drawn(item) { waitForRendering(Frame.asked(item)) }

        function test_theSheetFollowsTheModelFromOfferToInstall() {
            const m = offerRig.make()
            const o = sheetOver(m)
            verify(!o.visible, "nothing on offer draws nothing")
            offerRig.find("1.5", root.notes, true)
            compare(offerRig.windows, 1)
            verify(o.visible)
            drawn(o)
            compare(child(o, "title").text, "PELK DRIVE 1.5")
            compare(child(o, "summary").text, "Saves land faster.")
            compare(child(o, "highlight1").Accessible.name, "Sharing, links for a whole folder")

            mouseClick(child(o, "installNow"))
            compare(offerRig.readsAsked, 1)
            offerRig.answerBlocked()
            drawn(o)
            verify(child(o, "blockers").visible)
            verify(!child(o, "highlights").visible)
            compare(child(child(o, "blocker_holding|Team|tail|notes.txt"), "blockerTitle").text, "tail has notes.txt open")
            compare(child(o, "blockersNote").text, "We install the moment both are done. Your files aren't touched.")
            compare(m.visibleSurface.kind, "available", "the tray's banner keeps offering an unarmed wait")

            mouseClick(child(o, "installWhenSafe"))
            verify(m.visibleSurface.armed)
            drawn(o)
            verify(!child(o, "installWhenSafe").visible)
            compare(child(o, "busyKey").text, "Waiting")
            offerRig.advance(2999)
            compare(offerRig.readsAsked, 0)
            offerRig.advance(1)
            compare(offerRig.readsAsked, 1, "the first reading 3 s after arming")
            offerRig.answerClear()
            compare(offerRig.replies, 1)
            drawn(o)
            compare(child(o, "busyKey").text, "Downloading")
            compare(child(o, "busyKey").Accessible.name, "Downloading the update")

            keyClick(Qt.Key_Escape)
            verify(!m.sheetOpen)
            verify(!o.visible)
        }

        // A preset puts the offer off: the sheet closes, the tray's banner goes until the time.
        function test_aPresetSnoozesTheOfferUntilItsTime() {
            const m = offerRig.make()
            const o = sheetOver(m)
            offerRig.find("1.5", root.notes, true)
            mouseClick(child(o, "remindLater"))
            compare(m.menu, "presets")
            drawn(o)
            mouseClick(child(o, "preset_hour"))
            verify(!m.sheetOpen)
            verify(!m.visible)
            offerRig.advance(3600 * 1000 - 1)
            verify(!m.visible)
            offerRig.advance(501)
            verify(m.visible)
            compare(m.visibleSurface.kind, "available")
        }

        // The picked time goes through the model's rules; Escape closes the menu, then the sheet.
        function test_aPickedTimeIsSetThroughThePickMenu() {
            const m = offerRig.make()
            const o = sheetOver(m)
            offerRig.find("1.5", root.notes, true)
            m.openRemind()
            drawn(o)
            // Under reduce motion the menu is there at once, unfaded and unscaled.
            const host = child(o, "menuHost")
            compare(host.opacity, 1)
            compare(host.scale, 1)
            mouseClick(child(o, "pickATime"))
            compare(m.menu, "pick")
            drawn(o)
            keyClick(Qt.Key_Escape)
            compare(m.menu, "none")
            verify(m.sheetOpen)
            verify(!host.visible, "and gone at once")
            m.openPick()
            drawn(o)
            const set = child(o, "setReminder")
            verify(set.enabled, "tomorrow at 9:00 AM lies ahead")
            mouseClick(set)
            verify(!m.sheetOpen)
            verify(!m.visible)
        }

        // Markup that decoding lets out of the notes is shown as the text it is, never loaded.
        function test_decodedMarkupStaysText() {
            const m = offerRig.make()
            const o = sheetOver(m)
            offerRig.find("1.5", "<p>&lt;img src=\"file:///etc/x.png\"&gt; first</p><p>&lt;b&gt;Bold&lt;/b&gt;: kept</p>", true)
            drawn(o)
            const summary = child(o, "summary")
            compare(summary.text, "<img src=\"file:///etc/x.png\"> first")
            compare(summary.textFormat, Text.PlainText)
            compare(child(o, "highlight0").Accessible.name, "<b>Bold</b>, kept")
        }

        // A click on the card away from the open menu closes the menu and leaves the sheet up.
        function test_aClickOnTheCardClosesTheMenuOnly() {
            const m = offerRig.make()
            const o = sheetOver(m)
            offerRig.find("1.5", root.notes, true)
            m.openRemind()
            drawn(o)
            mouseClick(child(o, "title"))
            compare(m.menu, "none")
            verify(m.sheetOpen)
            compare(offerRig.readsAsked, 0)
        }

        function test_theFieldsStepAndCommitByTheModelsRules_data() {
            return [
                { tag: "up from 12 wraps to 1", text: "12", key: Qt.Key_Up, lower: 1, upper: 12, pad: false, want: "1" },
                { tag: "down from 1 wraps to 12", text: "1", key: Qt.Key_Down, lower: 1, upper: 12, pad: false, want: "12" },
                { tag: "down from an empty hour", text: "", key: Qt.Key_Down, lower: 1, upper: 12, pad: false, want: "12" },
                { tag: "up from 59 pads 00", text: "59", key: Qt.Key_Up, lower: 0, upper: 59, pad: true, want: "00" },
                { tag: "down from an empty minute", text: "", key: Qt.Key_Down, lower: 0, upper: 59, pad: true, want: "59" },
                { tag: "up from 75 is brought in", text: "75", key: Qt.Key_Up, lower: 1, upper: 12, pad: false, want: "4" },
                { tag: "Return clamps 75", text: "75", key: Qt.Key_Return, lower: 1, upper: 12, pad: false, want: "12" },
                { tag: "Return pads a minute", text: "7", key: Qt.Key_Return, lower: 0, upper: 59, pad: true, want: "07" },
                { tag: "Return on an empty hour", text: "", key: Qt.Key_Return, lower: 1, upper: 12, pad: false, want: "1" },
            ]
        }
        function test_theFieldsStepAndCommitByTheModelsRules(data) {
            const field = createTemporaryObject(digitsMaker, root,
                                                { rules: offerRig.make(), lower: data.lower, upper: data.upper, pad: data.pad })
            field.text = data.text
            field.forceActiveFocus()
            keyClick(data.key)
            compare(field.text, data.want)
        }

        function test_typingKeepsTwoNumeralsAndLeavingCommitsNothing() {
            const field = createTemporaryObject(digitsMaker, root, { rules: offerRig.make(), lower: 0, upper: 59, pad: true })
            const other = createTemporaryObject(digitsMaker, root, { rules: field.rules, x: 40 })
            field.text = ""
            field.forceActiveFocus()
            for (const key of [Qt.Key_7, Qt.Key_A, Qt.Key_5, Qt.Key_9]) keyClick(key)
            compare(field.text, "75")
            keyClick(Qt.Key_Backspace)
            compare(field.text, "7")
            other.forceActiveFocus()
            compare(field.text, "7", "losing focus writes nothing back")
        }
    }
}
