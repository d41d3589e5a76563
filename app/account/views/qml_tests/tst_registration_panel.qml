import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Account

// RegistrationPanel over a real account model registering at the gateway stand-in: which screen
// each draft shows and how it is laid out, Continue and the primary button's enabling, the
// refusal lines, the founded and working states, Stop waiting, and Return as the default action.
Item {
    id: root
    width: 440
    height: 520

    Component { id: panelOf; RegistrationPanel { x: 20; y: 10; width: 400 } }

    TestCase {
        name: "RegistrationPanel"
        when: windowShown

        property var panel: null
        readonly property var account: registration.account

        function init() {
            verify(registration.fresh(), "registering at the stand-in")
            panel = createTemporaryObject(panelOf, root, { account: registration.account })
            verify(panel)
            panel.forceActiveFocus()
        }
        function part(name) {
            const item = findChild(panel, name)
            verify(item, name)
            return item
        }
        function box(item) { return item.mapToItem(panel, 0, 0, item.width, item.height) }
        function centreX(item) { const b = box(item); return b.x + b.width / 2 }
        function centreY(item) { const b = box(item); return b.y + b.height / 2 }
        // Shown items of `names`, each below the one before it and starting at the panel's leading
        // edge, inside its width.
        function stacked(names) {
            waitForRendering(Frame.asked(panel))  // the layouts place what just changed as the frame is made
            var bottom = -1
            for (var i = 0; i < names.length; ++i) {
                const item = part(names[i])
                verify(item.visible, names[i] + " shows")
                const b = box(item)
                verify(b.y >= bottom, names[i] + " below what comes before it")
                verify(b.x >= 0 && b.x + b.width <= panel.width + 0.5, names[i] + " inside the panel")
                bottom = b.y + b.height
            }
        }

        function test_whichScreen_data() {
            return [
                { tag: "no draft", draft: null, screen: "" },
                { tag: "nothing chosen", draft: [AccountModel.NoKind, "", false], screen: "who" },
                { tag: "naming without a kind", draft: [AccountModel.NoKind, "Acme", true], screen: "who" },
                { tag: "a kind, not naming yet", draft: [AccountModel.Business, "Acme", false], screen: "who" },
                { tag: "a business named", draft: [AccountModel.Business, "Acme", true], screen: "naming",
                  label: "Business name", seen: "Everyone you invite sees this name." },
                { tag: "a personal one named", draft: [AccountModel.Personal, "Pat Doe", true], screen: "naming",
                  label: "Your name", seen: "People you invite see this name." },
            ]
        }
        function test_whichScreen(data) {
            if (data.draft) registration.draft(data.draft[0], data.draft[1], data.draft[2])
            else registration.noDraft()
            compare(part("who").visible, data.screen === "who")
            compare(part("naming").visible, data.screen === "naming")
            if (data.screen === "") compare(panel.implicitHeight, 0)
            if (data.screen !== "naming") return
            compare(part("label").text, data.label)
            compare(part("name").placeholderText, data.label)
            compare(part("name").text, data.draft[1])
            compare(part("seen").text, data.seen)
            verify(part("name").activeFocus, "the field takes focus when it appears")
        }

        // The first screen top to bottom, the options in order with their sentences, the buttons
        // centred in one row, and Continue of the large size.
        function test_theFirstScreen() {
            registration.draft(AccountModel.NoKind, "", false)
            stacked(["welcome", "question", "personal", "business", "continue"])
            compare(part("welcome").text, "Welcome to PELK DRIVE")
            compare(part("welcome").font.weight, Tokens.textStyle("headline").weight)
            compare(part("question").text, "Who is this for?")
            const personal = part("personal"), business = part("business")
            compare(personal.text, "Just me")
            compare(findChild(personal, "sentence").text,
                    "For your own work, as a freelancer or for yourself. You can invite people later.")
            compare(business.text, "A studio or business")
            compare(findChild(business, "sentence").text,
                    "Your drives belong to the business, and you invite the people who work on them.")
            compare(String(findChild(business, "sentence").color), String(panel.Environment.palette.ink2))
            compare(business.width, panel.width)
            // Each option's title, then its sentence under it, right of its mark.
            const mark = box(findChild(personal, "mark")), title = box(findChild(personal, "title"))
            const sentence = box(findChild(personal, "sentence"))
            verify(title.x >= mark.x + mark.width)
            compare(sentence.x, title.x)
            verify(sentence.y >= title.y + title.height)
            const go = part("continue"), cancel = part("cancelWho")
            compare(centreY(go), centreY(cancel))
            verify(box(cancel).x > box(go).x + box(go).width)
            fuzzyCompare((box(go).x + box(cancel).x + box(cancel).width) / 2, panel.width / 2, 1)
            compare(go.height, Tokens.metrics.sizeMd)
            verify(go.prominent)
        }

        // Continue stays disabled, and Return does nothing, until a kind is chosen; choosing one
        // keeps it in the draft, and Continue then moves on to naming.
        function test_continueWaitsForAKind() {
            registration.draft(AccountModel.NoKind, "", false)
            const go = part("continue")
            verify(!go.enabled)
            keyClick(Qt.Key_Return)
            verify(!account.draftNaming)
            mouseClick(go)
            verify(!account.draftNaming)

            mouseClick(part("business"))
            compare(account.draftKind, AccountModel.Business)
            verify(part("business").checked)
            verify(!part("personal").checked)
            verify(go.enabled)
            mouseClick(part("personal"))
            compare(account.draftKind, AccountModel.Personal)
            verify(part("personal").checked && !part("business").checked)

            keyClick(Qt.Key_Return)
            verify(account.draftNaming)
            verify(part("naming").visible)
            compare(part("name").text, "Pat Doe", "the suggested name fills a personal one")
            verify(part("name").activeFocus)
        }

        // A screen reader's press picks a kind and moves on, as a click does.
        function test_pressesOfAssistiveToolsPickAKindAndMoveOn() {
            registration.draft(AccountModel.NoKind, "", false)
            verify(registration.pressAccessibly(part("business")), "an option offers a press")
            compare(account.draftKind, AccountModel.Business)
            verify(part("business").checked)
            verify(registration.pressAccessibly(part("continue")))
            verify(account.draftNaming)
            verify(part("naming").visible)
        }

        // Every edit reaches the model as typed; Back returns to the first screen.
        function test_typingAndBack() {
            registration.draft(AccountModel.Business, "", true)
            const field = part("name")
            verify(field.activeFocus)
            keyClick("A")
            keyClick("b")
            keyClick(" ")
            compare(account.draftName, "Ab ")
            compare(part("setUp").text, "Set up Ab")
            mouseClick(part("back"))
            verify(part("who").visible)
            compare(account.draftName, "Ab ")
        }

        function test_refusalLines_data() {
            const tooLong = "a".repeat(65)
            return [
                { tag: "64 characters", name: "a".repeat(64), gateway: "", line: "" },
                { tag: "65 characters", name: tooLong, gateway: "", line: "A name can be at most 64 characters." },
                { tag: "spaces only", name: "   ", gateway: "",
                  line: "A name needs at least one letter, number or symbol you can see." },
                { tag: "a tab", name: "Ac\tme", gateway: "",
                  line: "A name can't hold line breaks, tabs or invisible characters." },
                { tag: "refused by the gateway", name: "Acme", gateway: "unknown",
                  line: "PELK couldn't take that name. Try a different one." },
            ]
        }
        // The line under the name for the gateway's refusal, else the local check's; a refusal
        // disables the primary button even while nothing is working.
        function test_refusalLines(data) {
            registration.draft(AccountModel.Business, data.name, true)
            registration.refused(data.gateway)
            const line = part("refusal"), primary = part("setUp")
            compare(line.visible, data.line !== "")
            compare(line.text, data.line)
            compare(primary.enabled, data.line === "")
            verify(!account.working)
            if (data.line === "") return
            stacked(["seen", "refusal", "setUp"])
            compare(line.font.pixelSize, Tokens.textStyle("caption").pixelSize)
            compare(String(line.color), String(panel.Environment.palette.ink2))
            // Return in the field asks the model, which refuses a name of its own check: nothing
            // is sent. (A name only the gateway refused is the model's to send again.)
            if (data.gateway !== "") return
            part("name").forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(!account.working)
            compare(registration.foundings(), 0)
        }

        function test_theNamingScreen() {
            registration.draft(AccountModel.Business, "Acme", true)
            stacked(["welcomeNaming", "label", "name", "seen", "setUp"])
            verify(!part("refusal").visible)
            verify(!part("workingRow").visible)
            verify(!part("stopWaiting").visible)
            compare(part("label").font.bold, true)
            compare(part("label").font.pixelSize, Tokens.textStyle("subheadline").pixelSize)
            compare(part("name").width, panel.width)
            const primary = part("setUp"), back = part("back"), cancel = part("cancelNaming")
            compare(primary.text, "Set up Acme")
            verify(primary.prominent)
            compare(primary.height, Tokens.metrics.sizeMd)
            compare(centreY(back), centreY(primary))
            compare(centreY(cancel), centreY(primary))
            verify(box(back).x > box(primary).x + primary.width && box(cancel).x > box(back).x + back.width)
            fuzzyCompare((box(primary).x + box(cancel).x + cancel.width) / 2, panel.width / 2, 1)
            registration.draft(AccountModel.Personal, "Pat Doe", true)
            compare(primary.text, "Set up PELK DRIVE")
        }

        // Once the organisation is known to be founded the button finishes the sign-in, and the
        // name and the step can no longer change.
        function test_founded() {
            registration.draft(AccountModel.Business, "Acme", true)
            registration.sent(AccountModel.Founded)
            const field = part("name")
            compare(part("setUp").text, "Finish signing in")
            verify(part("setUp").enabled)
            verify(!field.enabled)
            verify(!part("back").enabled)
            verify(part("cancelNaming").enabled)
            mouseClick(field)
            keyClick(Qt.Key_X)
            compare(account.draftName, "Acme")
            registration.sent(AccountModel.Maybe)
            compare(part("setUp").text, "Set up Acme")
            verify(!field.enabled && !part("back").enabled)
        }

        // Set up with the request on its way: the working row without Stop waiting, and nothing
        // to press but Cancel; once the gateway answers, the device is signed in to the new
        // organisation, founded once.
        function test_working() {
            registration.draft(AccountModel.Business, "Held Co", true)
            registration.holdFounding()
            mouseClick(part("setUp"))
            tryVerify(function() { return registration.held() })
            verify(account.working)
            verify(part("workingRow").visible)
            compare(part("workingLine").text, "Setting up PELK DRIVE\u2026")
            verify(part("spinner").visible)
            verify(!part("stopWaiting").visible)
            verify(!part("setUp").enabled && !part("back").enabled && !part("name").enabled)
            stacked(["seen", "workingRow", "setUp"])
            fuzzyCompare(centreX(part("workingRow")), panel.width / 2, 1)
            registration.release()
            tryCompare(account, "working", false, 20000)
            compare(registration.stateName(), "signedIn")
            compare(registration.foundings(), 1)
        }

        // With the network down the row says what it waits for and offers Stop waiting, which
        // ends the wait with nothing sent.
        function test_stopWaiting() {
            registration.draft(AccountModel.Business, "Far Co", true)
            registration.networkDown(true)
            part("name").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(part("workingLine"), "text",
                       "Waiting for the internet to come back. We'll set up Far Co as soon as it does.")
            const stop = part("stopWaiting")
            verify(stop.visible)
            stacked(["workingRow", "stopWaiting", "setUp"])
            fuzzyCompare(centreX(stop), panel.width / 2, 1)
            mouseClick(stop)
            tryCompare(account, "working", false)
            verify(!stop.visible && !part("workingRow").visible)
            compare(account.note, "Stopped waiting. This device didn't set up Far Co, and nothing was sent.")
            registration.networkDown(false)
            compare(registration.foundings(), 0)
        }

        // Return in the field sets up, as the primary button does.
        function test_returnInTheFieldSetsUp() {
            registration.draft(AccountModel.Business, "Return Co", true)
            verify(part("name").activeFocus)
            keyClick(Qt.Key_Return)
            verify(account.working)
            tryCompare(account, "working", false, 20000)
            compare(registration.foundings(), 1)
            compare(registration.stateName(), "signedIn")
        }
    }
}
