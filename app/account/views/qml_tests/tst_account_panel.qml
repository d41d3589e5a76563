import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Account

// AccountPanel over a real account model put in each state, and SessionEndedLine: what each state
// shows and hides, the code as shown and announced, the buttons of the waiting card, the two
// signed-out layouts, the trailing note shown once, Return as the default action, and what the
// buttons make the model do (its state, the pages it opens in the browser).
Item {
    id: root
    width: 500
    height: 700

    Component { id: panelOf; AccountPanel { x: 20; y: 10; width: 460 } }
    Component { id: endedOf; SessionEndedLine { x: 20; y: 10; width: 460 } }

    TestCase {
        name: "AccountPanel"
        when: windowShown

        property var panel: null

        function init() {
            verify(accounts.fresh(true), "a model at the stand-in")
            panel = createTemporaryObject(panelOf, root, { account: accounts.account })
            verify(panel)
            panel.forceActiveFocus()
        }
        function part(name) {
            const item = findChild(panel, name)
            verify(item, name)
            return item
        }
        // Whether the part is on screen: it and every item above it in the panel visible.
        function shows(name) {
            for (let item = part(name); item && item !== panel; item = item.parent) {
                if (!item.visible) return false
            }
            return true
        }
        function showing(names) { return names.filter(n => shows(n)) }
        // Clicks the part where the laid-out panel shows it.
        function click(name) {
            waitForRendering(Frame.asked(panel))
            mouseClick(part(name))
        }
        readonly property var everyPart: ["signingIn", "cancelSignIn", "registration", "waitingCard", "inviteOnly",
                                          "signIn", "trailingNote"]

        // Which layout each state shows, and the note after it in every state but signed out.
        function test_layoutOfEachState_data() {
            return [
                { tag: "signed out", enter: () => accounts.signedOut(), parts: ["signIn"] },
                { tag: "signing in", enter: () => accounts.signingIn(), parts: ["signingIn", "cancelSignIn", "trailingNote"] },
                { tag: "registering", enter: () => accounts.registering(), parts: ["registration", "trailingNote"] },
                { tag: "waiting", enter: () => accounts.waiting("ABCDEF", "member"), parts: ["waitingCard", "trailingNote"] },
                { tag: "not invited", enter: () => { accounts.signedOut(); accounts.notInvited("bo@example.test") },
                  parts: ["inviteOnly"] },
            ]
        }
        function test_layoutOfEachState(data) {
            data.enter()
            accounts.note("A line from the account.")
            compare(showing(everyPart), data.parts)
            // The note is shown exactly once: after the layout, or inside the signed-out one.
            const notes = ["trailingNote", "signedOutNote"].filter(n => shows(n))
            compare(notes.length, data.tag === "not invited" ? 0 : 1)
            compare(part(notes.length ? notes[0] : "trailingNote").text, "A line from the account.")
        }

        function test_signingIn() {
            accounts.signingIn()
            verify(shows("spinner"))
            compare(part("browserLine").text, "Finish signing in in your browser.")
            accounts.offline("Waiting for the internet to come back.")
            compare(part("browserLine").text, "Waiting for the internet to come back.")
            click("cancelSignIn")
            compare(accounts.stateName(), "signedOut")
        }

        function test_registeringShowsTheRegistrationPanel() {
            accounts.registering()
            const registration = part("registration")
            verify(registration.item)
            compare(registration.item.account, accounts.account)
            verify(findChild(registration.item, "who").visible)
        }

        // A six-character code is split after its third character and announced character by
        // character; any other is shown as it is; a copy that hides the code hides it.
        function test_theWaitingCode_data() {
            return [
                { tag: "six", code: "ABCDEF", shown: "ABC DEF", spoken: "Code A B C D E F" },
                { tag: "five", code: "ABCDE", shown: "ABCDE", spoken: "Code A B C D E" },
                { tag: "seven", code: "ABCDEFG", shown: "ABCDEFG", spoken: "Code A B C D E F G" },
                { tag: "none", code: "", shown: "", spoken: "" },
            ]
        }
        function test_theWaitingCode(data) {
            accounts.waiting(data.code, "member")
            const code = part("code")
            compare(code.text, data.shown)
            compare(code.Accessible.name, data.spoken)
            compare(shows("code"), data.code !== "")
            if (data.code === "") return
            compare(code.font.weight, Font.Bold)
            compare(code.font.pixelSize, Tokens.textStyle("title").pixelSize)
            verify(code.selectByMouse)
        }

        // The card's lines in order, and the status line: offline before checking.
        function test_theWaitingCard() {
            accounts.waiting("ABCDEF", "member")
            compare(part("joining").text, "You're joining Acme.")
            compare(part("waitingTitle").text, "Waiting for approval")
            verify(part("why").text.length > 0)
            verify(part("how").text.length > 0)
            verify(part("footer").text.length > 0)
            waitForRendering(Frame.asked(panel))
            const order = ["joining", "waitingTitle", "why", "code", "how", "checkNow", "footer"]
            for (let i = 1; i < order.length; ++i) {
                verify(part(order[i]).mapToItem(panel, 0, 0).y > part(order[i - 1]).mapToItem(panel, 0, 0).y, order[i])
            }
            verify(!shows("status"))
            accounts.checking("PELK isn't answering just now.")
            compare(part("status").text, "PELK isn't answering just now.")
            accounts.offline("Waiting for the internet.")
            compare(part("status").text, "Waiting for the internet.")
            // An owner is told nothing of joining.
            accounts.waiting("ABCDEF", "owner")
            verify(!shows("joining"))
        }

        // A screen reader reads every line of the waiting card and of the signed-out layout, the
        // note among them, as it shows: each line's text is its accessible name.
        function test_linesAreReadOut_data() {
            return [
                { tag: "waiting", parts: ["joining", "waitingTitle", "why", "how", "status", "footer", "trailingNote"] },
                { tag: "signed out", parts: ["signInHeadline", "signedOutNote", "signInLead", "inviteOnlyHint"] },
            ]
        }
        function test_linesAreReadOut(data) {
            if (data.tag === "waiting") {
                accounts.waiting("ABCDEF", "member")
                accounts.checking("PELK isn't answering just now.")
            } else {
                accounts.signedOut()
            }
            accounts.note("An owner or admin of Acme declined this device, so it isn't signed in.")
            for (const name of data.parts) {
                const line = part(name)
                verify(shows(name) && line.text !== "", name)
                compare(line.Accessible.name, line.text, name)
                compare(line.Accessible.role, Accessible.StaticText, name)
            }
        }

        // Check now, except at a dead end; Continue as only when the sign-in ran out and the last
        // account is known.
        function test_theWaitingButtons_data() {
            return [
                { tag: "waiting", deadEnd: false, ranOut: false, last: "ana@example.test",
                  buttons: ["checkNow", "differentAccountWaiting", "cancelWaiting"] },
                { tag: "nobody to approve", deadEnd: true, ranOut: false, last: "ana@example.test",
                  buttons: ["differentAccountWaiting", "cancelWaiting"] },
                { tag: "ran out, account known", deadEnd: false, ranOut: true, last: "ana@example.test",
                  buttons: ["continueWaiting", "differentAccountWaiting", "cancelWaiting"] },
                { tag: "ran out, no account", deadEnd: false, ranOut: true, last: "",
                  buttons: ["differentAccountWaiting", "cancelWaiting"] },
            ]
        }
        function test_theWaitingButtons(data) {
            accounts.waiting("ABCDEF", "member")
            accounts.lastAccount(data.last)
            if (data.deadEnd) accounts.nobodyToApprove()
            if (data.ranOut) accounts.ranOut()
            compare(showing(["continueWaiting", "checkNow", "differentAccountWaiting", "cancelWaiting"]), data.buttons)
            if (data.ranOut && data.last) {
                compare(part("continueWaiting").text, "Continue as ana@example.test")
                click("continueWaiting")
                compare(accounts.stateName(), "signingIn")
                compare(accounts.hint(1), "ana@example.test")
            }
        }

        // The waiting card's buttons and the invite-only ones start at the leading edge, where the lines
        // above them do, side by side on one row.
        function test_buttonRowsKeepToTheLeadingEdge_data() {
            return [
                { tag: "waiting", enter: () => accounts.waiting("ABCDEF", "member"), line: "why",
                  buttons: ["checkNow", "differentAccountWaiting", "cancelWaiting"] },
                { tag: "not invited", enter: () => { accounts.signedOut(); accounts.notInvited("bo@example.test") },
                  line: "notInvitedLine", buttons: ["requestAccess", "differentEmail", "close"] },
            ]
        }
        function test_buttonRowsKeepToTheLeadingEdge(data) {
            data.enter()
            waitForRendering(Frame.asked(panel))
            const left = part(data.line).mapToItem(panel, 0, 0).x
            fuzzyCompare(part(data.buttons[0]).mapToItem(panel, 0, 0).x, left, 0.5)
            const middle = b => part(b).mapToItem(panel, 0, part(b).height / 2).y
            for (let i = 1; i < data.buttons.length; ++i) {
                verify(part(data.buttons[i]).mapToItem(panel, 0, 0).x > part(data.buttons[i - 1]).mapToItem(panel, 0, 0).x)
                fuzzyCompare(middle(data.buttons[i]), middle(data.buttons[0]), 0.5)
            }
        }

        function test_cancelWhileWaiting() {
            accounts.waiting("ABCDEF", "member")
            click("cancelWaiting")
            compare(accounts.stateName(), "signedOut")
        }

        // Signed out without a last account: Sign in; with one: Continue as, and Use a different
        // account below it, which signs in without a hint. Return is Sign in or Continue as.
        function test_signedOut_data() {
            return [
                { tag: "no account", last: "", buttons: ["signInButton"], hint: false },
                { tag: "an account", last: "ana@example.test", buttons: ["continueAs", "differentAccount"], hint: true },
            ]
        }
        function test_signedOut(data) {
            accounts.signedOut()
            accounts.lastAccount(data.last)
            compare(showing(["continueAs", "differentAccount", "signInButton"]), data.buttons)
            compare(part("signInHeadline").text, "Sign in")
            compare(part("signInLead").text,
                    "Sign in with your PELK account to reach your organization's drives from this device.")
            compare(part("inviteOnlyHint").text,
                    "PELK DRIVE is invite-only for now. Sign in with the email your invite was sent to.")
            verify(!shows("signedOutNote"))
            if (data.hint) {
                waitForRendering(Frame.asked(panel))
                compare(part("continueAs").text, "Continue as ana@example.test")
                verify(part("differentAccount").mapToItem(panel, 0, 0).y > part("continueAs").mapToItem(panel, 0, 0).y)
            }
            keyClick(Qt.Key_Return)
            compare(accounts.stateName(), "signingIn")
            verify(accounts.page(1) !== "")
            compare(accounts.hint(1), data.last)
            if (!data.hint) return
            click("cancelSignIn")
            click("differentAccount")
            compare(accounts.stateName(), "signingIn")
            verify(accounts.page(2) !== "")
            compare(accounts.hint(2), "")
        }

        // After a refused invitation: the invite-only headline, the sentence and three buttons in
        // place of Sign in; Return requests access, Close forgets the notice.
        function test_inviteOnly() {
            accounts.signedOut()
            accounts.notInvited("bo@example.test")
            compare(part("inviteHeadline").text, "PELK DRIVE is invite-only right now.")
            verify(part("notInvitedLine").text.length > 0)
            verify(part("notInvitedLine").selectByMouse)
            verify(!shows("signIn"))
            compare(showing(["requestAccess", "differentEmail", "close"]), ["requestAccess", "differentEmail", "close"])
            waitForRendering(Frame.asked(panel))
            const buttons = [part("requestAccess"), part("differentEmail"), part("close")]
            for (let i = 1; i < buttons.length; ++i) {
                verify(buttons[i].mapToItem(panel, 0, 0).x > buttons[i - 1].mapToItem(panel, 0, 0).x)
            }
            keyClick(Qt.Key_Return)
            verify(accounts.page(1).indexOf("/request-access") >= 0, accounts.page(1))
            compare(accounts.stateName(), "signedOut")
            click("close")
            verify(!shows("inviteOnly"))
            verify(shows("signIn"))
        }

        function test_useADifferentEmail() {
            accounts.signedOut()
            accounts.notInvited("bo@example.test")
            click("differentEmail")
            compare(accounts.stateName(), "signingIn")
            verify(accounts.page(1) !== "")
            compare(accounts.hint(1), "")
        }

        // Return does nothing while signing in or waiting.
        function test_returnElsewhereDoesNothing() {
            accounts.waiting("ABCDEF", "member")
            accounts.lastAccount("ana@example.test")
            keyClick(Qt.Key_Return)
            compare(accounts.stateName(), "waiting")
            compare(accounts.pages(), 0)
        }
    }

    TestCase {
        name: "SessionEndedLine"
        when: windowShown

        function test_textAndButton() {
            const line = createTemporaryObject(endedOf, root)
            waitForRendering(Frame.asked(line))
            const sentence = findChild(line, "sentence")
            compare(sentence.text, "Your sign-in on this device ended. Your files weren't touched, and anything not uploaded yet stays safe here until you sign in again.")
            compare(sentence.symbol, "exclamationmark.triangle.fill")
            compare(sentence.symbolColor, line.Environment.palette.signalDanger)
            compare(sentence.font.pixelSize, Tokens.textStyle("caption").pixelSize)
            const button = findChild(line, "signInAgain")
            compare(button.text, "Sign in again")
            verify(button.small)
            compare(button.tint, line.Environment.palette.signalDanger)
            verify(button.mapToItem(line, 0, 0).y >= sentence.mapToItem(line, 0, sentence.height).y)
            let asked = 0
            line.signIn.connect(() => ++asked)
            mouseClick(button)
            compare(asked, 1)
        }
    }
}
