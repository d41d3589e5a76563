import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Account
import Pelk.FirstRun
import "recorder.js" as R

// Every card's keys, in order, with what each does pressed through its accessible name, what
// Return and Escape do, and its texts, verbatim and equal to the account's functions they come
// from.
Item {
    id: stage
    width: 600
    height: 900

    Component { id: doorCard; DoorCard { width: 400 } }
    Component { id: browserCard; BrowserCard { width: 400 } }
    Component { id: notInvitedCard; NotInvitedCard { width: 400 } }
    Component { id: waitingCard; WaitingCard { width: 512 } }
    Component { id: approvedCard; ApprovedCard { width: 400 } }
    Component { id: whoCard; WhoCard { width: 512 } }
    Component { id: nameCard; NameCard { width: 400 } }
    Component { id: actions; FRActions {} }

    readonly property var copy: ({ title: "Waiting for approval", why: "Someone on the team approves this computer.",
                                   showCode: true, deadEnd: false })
    function withCopy(changes) {
        const c = Object.assign({}, copy)
        return Object.assign(c, changes)
    }

    TestCase {
        name: "FirstRunCards"
        when: windowShown

        function nameOf(item) { return item.Accessible.name }
        function make(component, props) {
            const act = createTemporaryObject(actions, stage)
            const calls = R.record(act)
            const card = createTemporaryObject(component, stage, Object.assign({ act: act }, props))
            verify(card, "the card is made")
            card.forceActiveFocus()
            waitForRendering(Frame.asked(card))
            return { card: card, calls: calls }
        }
        function press(made, title) {
            const found = R.named(made.card, title, nameOf)
            compare(found.length, 1, "one shown key is named " + title)
            made.calls.length = 0
            mouseClick(found[0])
            return made.calls.slice()
        }
        function typed(made, key) {
            made.calls.length = 0
            keyClick(key)
            return made.calls.slice()
        }

        function test_keys_data() {
            const ana = "ana@studio.example"
            const offline = "You're offline. PELK DRIVE signs you in when you're back."
            return [
                { tag: "door without a last account", component: doorCard, props: {},
                  keys: ["Sign in"], presses: [["signIn"]], ret: [["signIn"]], esc: [] },
                { tag: "door with a last account", component: doorCard,
                  props: { lastAccount: ana, note: "Your session ended. Sign in again." },
                  keys: ["Continue as " + ana, "Use a different account"],
                  presses: [["continueAs", ana], ["signIn"]], ret: [["continueAs", ana]], esc: [] },
                { tag: "browser offline", component: browserCard, props: { offline: offline },
                  keys: ["Signing in", "Cancel"], presses: [[], ["cancel"]], ret: [], esc: [["cancel"]] },
                { tag: "not invited with an empty email", component: notInvitedCard,
                  props: { line: FirstRunValues.notInvitedLine("") },
                  keys: ["Request access", "Use a different email", "Close"],
                  presses: [["requestAccess"], ["differentEmail"], ["closeNotInvited"]],
                  ret: [["requestAccess"]], esc: [["closeNotInvited"]] },
                { tag: "waiting held, with the kit, at a dead end", component: waitingCard,
                  props: { waiting: { copy: withCopy({ deadEnd: true }), code: "7K2Q9D", continueAs: ana,
                                      recoveryKit: true } },
                  keys: ["Continue as " + ana, "Use a different account"],
                  presses: [["continueAs", ana], ["differentAccount"]], ret: [["continueAs", ana]],
                  esc: [["cancel"]] },
                { tag: "waiting with the kit", component: waitingCard,
                  props: { waiting: { copy: copy, recoveryKit: true } },
                  keys: ["Use my Recovery Kit", "Use a different account"],
                  presses: [["recoveryKit"], ["differentAccount"]], ret: [["recoveryKit"]], esc: [["cancel"]] },
                { tag: "waiting at a dead end alone", component: waitingCard,
                  props: { waiting: { copy: withCopy({ deadEnd: true }) } },
                  keys: ["Use a different account"], presses: [["differentAccount"]], ret: [], esc: [["cancel"]] },
                { tag: "waiting to show a code it does not have", component: waitingCard,
                  props: { waiting: { copy: copy } },
                  keys: ["Check now", "Use a different account"], presses: [["checkNow"], ["differentAccount"]],
                  ret: [["checkNow"]], esc: [["cancel"]] },
                { tag: "approved", component: approvedCard, props: { org: "Studio Nord" },
                  keys: ["Continue"], presses: [["carryOn"]], ret: [["carryOn"]], esc: [] },
                { tag: "who without a kind", component: whoCard, props: { kind: AccountModel.NoKind },
                  keys: ["Continue"], presses: [[]], ret: [], esc: [["cancel"]] },
                { tag: "who with business", component: whoCard, props: { kind: AccountModel.Business },
                  keys: ["Continue"], presses: [["next"]], ret: [["next"]], esc: [["cancel"]] },
                { tag: "name typing", component: nameCard,
                  props: { name: { kind: AccountModel.Personal, name: "Pat Doe" } },
                  keys: ["Set up PELK DRIVE"], presses: [["setUp"]], ret: [["setUp"]], esc: [["cancel"]] },
                { tag: "name working", component: nameCard,
                  props: { name: { kind: AccountModel.Business, name: "Studio Nord", working: true } },
                  keys: ["Setting up"], presses: [[]], ret: [], esc: [["cancel"]] },
                { tag: "name working offline", component: nameCard,
                  props: { name: { kind: AccountModel.Business, name: "Studio Nord", working: true,
                                   offline: offline } },
                  keys: ["Set up Studio Nord", "Stop waiting"], presses: [[], ["stopWaiting"]], ret: [], esc: [] },
                { tag: "name founded", component: nameCard,
                  props: { name: { kind: AccountModel.Business, name: "Studio Nord", founded: true } },
                  keys: ["Finish signing in"], presses: [["setUp"]], ret: [["setUp"]], esc: [["cancel"]] },
                { tag: "name refused", component: nameCard,
                  props: { name: { kind: AccountModel.Business, name: "  Studio Nord  ",
                                   refusal: "A name can be at most 64 characters." } },
                  keys: ["Set up Studio Nord"], presses: [[]], ret: [["setUp"]], esc: [["cancel"]] },
            ]
        }
        function test_keys(data) {
            let made = make(data.component, data.props)
            compare(R.keyTitles(made.card, nameOf), data.keys)
            compare(typed(made, Qt.Key_Return), data.ret, "Return")
            compare(typed(made, Qt.Key_Escape), data.esc, "Escape")
            for (let i = 0; i < data.keys.length; ++i) {
                compare(press(made, data.keys[i]), data.presses[i].length ? [data.presses[i]] : [], data.keys[i])
            }
        }

        function test_doorTexts() {
            const made = make(doorCard, { note: "Your session ended." })
            compare(R.byObjectName(made.card, "lead").text,
                    "Sign in with your PELK account to reach your organization's drives from this device.")
            compare(R.byObjectName(made.card, "footnote").text,
                    "PELK DRIVE is invite-only for now. Sign in with the email your invite was sent to.")
            const note = R.byObjectName(made.card, "note")
            verify(note.visible)
            compare(note.kind, FRLine.Warn)
            compare(note.text, "Your session ended.")
            verify(!R.byObjectName(make(doorCard, {}).card, "note").visible, "no note without one")
        }

        function test_browserTexts() {
            const plain = make(browserCard, {})
            compare(R.byObjectName(plain.card, "status").text, "Finish signing in in your browser.")
            compare(R.byObjectName(plain.card, "status").kind, FRLine.Wait)
            const away = make(browserCard, { offline: "Offline." })
            compare(R.byObjectName(away.card, "status").text, "Offline.")
            verify(R.byObjectName(away.card, "spinner").visible)
        }

        function test_notInvitedTexts() {
            const line = FirstRunValues.notInvitedLine("")
            compare(line, "That email isn't on the list yet. Use the email your invite was sent to, or ask for access and we'll be in touch.")
            const made = make(notInvitedCard, { line: line })
            compare(R.byObjectName(made.card, "title").text, "PELK DRIVE is invite-only right now.")
            compare(R.byObjectName(made.card, "lead").text, line)
            verify(!R.byObjectName(made.card, "footnote").visible)
        }

        function test_waitingBlocks_data() {
            return [
                { tag: "code shown", waiting: { copy: copy, code: "7K2Q9D" }, code: true },
                { tag: "code hidden by the copy", waiting: { copy: withCopy({ showCode: false }), code: "7K2Q9D" },
                  code: false },
                { tag: "no code to show", waiting: { copy: copy }, code: false },
            ]
        }
        function test_waitingBlocks(data) {
            const made = make(waitingCard, { waiting: data.waiting })
            compare(R.byObjectName(made.card, "codeBlock").visible, data.code)
            // Only the title and why, and no lines: the heading alone above the keys.
            const content = R.byObjectName(made.card, "content")
            const shown = []
            for (const child of R.items(content.children)) if (child.visible) shown.push(child)
            compare(shown.length, data.code ? 2 : 1)
            compare(R.byObjectName(made.card, "title").text, "Waiting for approval")
        }

        function test_waitingLinesInOrder() {
            const made = make(waitingCard, { waiting: { copy: withCopy({ how: "Ask them to open Approvals.",
                                                                        lost: "Lost your other computer?",
                                                                        footer: "It checks every few seconds." }),
                                                       joining: "You're joining Studio Nord.", line: "Offline." } })
            const order = ["joining", "title", "how", "line", "lost", "footer"]
            let last = -1
            for (const name of order) {
                const item = R.byObjectName(made.card, name)
                verify(item.visible, name)
                const y = item.mapToItem(made.card, 0, 0).y
                verify(y > last, name + " comes after the one before")
                last = y
            }
            compare(R.byObjectName(made.card, "line").kind, FRLine.Wait)
            compare(R.byObjectName(made.card, "lost").kind, FRLine.Quiet)
        }

        function test_approvedTexts() {
            const made = make(approvedCard, { org: " Studio  \"Nord\" " })
            compare(R.byObjectName(made.card, "title").text, "You're in.")
            compare(R.byObjectName(made.card, "lead").text,
                    "This device is approved for  Studio  \"Nord\" , and your drives are on their way.")
        }

        function test_whoOptions_data() {
            return [
                { tag: "none chosen", kind: AccountModel.NoKind, personal: false, business: false },
                { tag: "business chosen", kind: AccountModel.Business, personal: false, business: true },
                { tag: "personal chosen", kind: AccountModel.Personal, personal: true, business: false },
            ]
        }
        function test_whoOptions(data) {
            const made = make(whoCard, { kind: data.kind })
            const personal = R.byObjectName(made.card, "personal")
            const business = R.byObjectName(made.card, "business")
            compare(personal.selected, data.personal)
            compare(business.selected, data.business)
            compare(R.byObjectName(personal, "check").name, data.personal ? "checkmark.circle.fill" : "circle")
            compare(R.byObjectName(business, "check").name, data.business ? "checkmark.circle.fill" : "circle")
            verify(personal.x < business.x, "just me on the left")
            fuzzyCompare(personal.width, business.width, 0.5)
            compare(personal.Accessible.name, "Just me")
            compare(business.Accessible.name, "A studio or business")
            compare(R.byObjectName(personal, "optionDetail").text,
                    "For your own work, as a freelancer or for yourself. You can invite people later.")
            compare(R.byObjectName(business, "optionDetail").text,
                    "Your drives belong to the business, and you invite the people who work on them.")
            const key = R.byObjectName(made.card, "primaryKey")
            compare(key.enabled, data.kind !== AccountModel.NoKind)
            compare(key.tooltip, data.kind === AccountModel.NoKind ? "Choose who this is for first" : "")
            compare(R.byObjectName(made.card, "lead").text, "Who is this for?")
            compare(press(made, "A studio or business"), [["choose", AccountModel.Business]])
            compare(press(made, "Just me"), [["choose", AccountModel.Personal]])
        }

        function test_nameStates_data() {
            const offline = "Waiting for the internet to come back."
            return [
                { tag: "typing a personal name", name: { kind: AccountModel.Personal, name: "Pat" },
                  key: "Set up PELK DRIVE", keyOn: true, field: true, back: true, lines: [] },
                { tag: "a business of spaces", name: { kind: AccountModel.Business, name: "   " },
                  key: "Set up", keyOn: true, field: true, back: true, lines: [] },
                { tag: "working", name: { kind: AccountModel.Business, name: "Nord", working: true },
                  key: "", keyOn: false, field: false, back: false, lines: [["working", "Setting up PELK DRIVE…"]] },
                { tag: "working offline", name: { kind: AccountModel.Personal, name: "Pat", working: true, offline: offline },
                  key: "Set up PELK DRIVE", keyOn: false, field: false, back: false, lines: [["working", offline]] },
                { tag: "founded", name: { kind: AccountModel.Business, name: " Nord ", founded: true },
                  key: "Finish signing in", keyOn: true, field: false, back: false,
                  lines: [["founded", "Nord is set up. Signing in to it didn't finish, so press Finish signing in to carry on."]] },
                // The account's note after a founding whose sign-in stopped is the done line's
                // sentence: it is said once.
                { tag: "founded with the account's note", name: { kind: AccountModel.Business, name: "Nord", founded: true,
                  note: "Nord is set up. Signing in to it didn't finish, so press Finish signing in to carry on." },
                  key: "Finish signing in", keyOn: true, field: false, back: false,
                  lines: [["founded", "Nord is set up. Signing in to it didn't finish, so press Finish signing in to carry on."]] },
                { tag: "refused with a note", name: { kind: AccountModel.Business, name: "Nord", refusal: "No.", note: "Heads up." },
                  key: "Set up Nord", keyOn: false, field: true, back: true, lines: [["refusal", "No."], ["note", "Heads up."]] },
            ]
        }
        function test_nameStates(data) {
            const made = make(nameCard, { name: data.name })
            const key = R.byObjectName(made.card, "primaryKey")
            compare(key.visible, data.key !== "")
            if (data.key !== "") {
                compare(key.text, data.key)
                compare(key.text, data.name.founded ? "Finish signing in"
                                                    : FirstRunValues.setUpTitle(data.name.kind, data.name.name))
                compare(key.enabled, data.keyOn)
            }
            compare(R.byObjectName(made.card, "field").enabled, data.field)
            compare(R.byObjectName(made.card, "back").enabled, data.back)
            let last = -1
            for (const [name, text] of data.lines) {
                const line = R.byObjectName(made.card, name)
                verify(line.visible, name)
                compare(line.text, text)
                const y = line.mapToItem(made.card, 0, 0).y
                verify(y > last, name + " in order")
                last = y
            }
            for (const name of ["refusal", "note", "working", "founded"]) {
                if (!data.lines.some(l => l[0] === name)) verify(!R.byObjectName(made.card, name).visible, name + " hidden")
            }
            const labels = data.name.kind === AccountModel.Business ? ["Business name", "Everyone you invite sees this name."]
                                                                    : ["Your name", "People you invite see this name."]
            compare(R.byObjectName(made.card, "nameLabel").text, labels[0])
            compare(R.byObjectName(made.card, "field").Accessible.name, labels[0])
            compare(R.byObjectName(made.card, "nameLead").text, labels[1])
        }

        function test_nameEditsRename() {
            const made = make(nameCard, { name: { kind: AccountModel.Business, name: "Nor" } })
            const field = R.byObjectName(made.card, "field")
            verify(field.activeFocus, "the field takes the focus as it comes")
            made.calls.length = 0
            keyClick(Qt.Key_D)
            compare(made.calls, [["rename", "Nord"]])
        }

        function test_nameBackKey() {
            const made = make(nameCard, { name: { kind: AccountModel.Personal, name: "Pat" } })
            compare(press(made, "Back"), [["back"]])
        }
    }
}
