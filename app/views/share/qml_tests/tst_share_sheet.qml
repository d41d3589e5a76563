import QtQuick
import QtTest
import Pelk.Design
import Pelk.Settings
import Pelk.Share
import "../testing/views/ShareScenes.js" as S

// The share sheet drawn from its fields: the frame's numbers, what each phase shows, the Send key,
// the list's cap, cards, inline question and editor, the turn-off through a confirmation host and
// without one, the people picker's rows and list, the state taken once from the first fields, and
// Escape. What Copy email leaves on the clipboard is the clipboard test's, on an X server.
TestCase {
    id: test
    name: "ShareSheet"
    width: 720
    height: 1200
    visible: true
    when: windowShown

    Component {
        id: sheetOf
        ShareSheet { now: S.now; host: null }
    }
    Component { id: hostOf; ConfirmHost {} }
    SignalSpy { id: closes; signalName: "closed" }
    SignalSpy { id: sends; signalName: "send" }
    SignalSpy { id: turnOffs; signalName: "turnOff" }
    SignalSpy { id: confirms; signalName: "confirmTurnOff" }

    function findNamed(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i) {
            const found = findNamed(kids[i], name)
            if (found) return found
        }
        return null
    }
    function make(fields, props) {
        const p = props || {}
        p.fields = fields
        const sheet = createTemporaryObject(sheetOf, test, p)
        verify(sheet)
        for (const spy of [closes, sends, turnOffs, confirms]) { spy.clear(); spy.target = sheet }
        waitForRendering(sheet)
        return sheet
    }
    function inSheet(sheet, item) { return item.mapToItem(sheet, 0, 0) }
    function drawn(item) { return item !== null && item.visible && item.width > 0 && item.height > 0 }

    function test_frame_and_header() {
        const sheet = make(S.sheet({}))
        compare(sheet.width, 640)
        const header = findNamed(sheet, "shareHeader")
        const well = findNamed(sheet, "kindWell")
        compare(well.width, 40)
        compare(well.height, 40)
        compare(inSheet(sheet, well).x, 24)
        compare(inSheet(sheet, header).y, 16)
        const close = findNamed(sheet, "closeShare")
        compare(sheet.width - (inSheet(sheet, close).x + close.width), 16)
        compare(findNamed(sheet, "shareBody").mapToItem(sheet, 0, 0).y, header.y + header.height + 16)
        // One video: its own kind; two items: the folder's whatever the kind.
        compare(sheet.v.kindSymbol, "film")
        const two = make(S.sheet({ subject: { name: "2 items", detail: "", kind: "video", count: 2, version: null } }))
        compare(two.v.kindSymbol, "folder")
    }

    function test_unavailable_shows_the_card_and_done_only() {
        const sheet = make(S.sheet({}))
        const card = findNamed(sheet, "unavailableCard")
        verify(drawn(card))
        compare(findNamed(card, "cardTitle").text, "Links are on their way")
        compare(findNamed(card, "cardUntil").text,
                "Until then, give a teammate access to the drive and they open it in their own Files.")
        // The texts wrap inside the card, 16 in from its sides.
        const body = findNamed(card, "cardBody")
        compare(body.mapToItem(card, 0, 0).x, 16)
        verify(body.lineCount >= 2)
        // No link exists in this version, so nothing says how a link's key travels.
        verify(!findNamed(sheet, "endToEnd").visible)
        verify(drawn(findNamed(sheet, "giveAccess")))
        verify(drawn(findNamed(sheet, "doneKey")))
        verify(!findNamed(sheet, "sendKey").visible)
        verify(!findNamed(sheet, "newLinkForm").visible)
        verify(!findNamed(sheet, "linkList").visible)
        mouseClick(findNamed(sheet, "doneKey"))
        compare(closes.count, 1)
    }

    // The end-to-end note describes a link's key: it stands wherever links exist, and only there.
    function test_end_to_end_note_by_phase_data() {
        return [
            { tag: "ready", phase: "ready", shown: true },
            { tag: "loading", phase: "loading", shown: true },
            { tag: "offline", phase: "offline", shown: true },
            { tag: "failed", phase: "failed", shown: true },
            { tag: "denied", phase: "denied", shown: true },
            { tag: "unavailable", phase: "unavailable", shown: false },
        ]
    }
    function test_end_to_end_note_by_phase(data) {
        const sheet = make(S.sheet({ phase: data.phase, phaseSentence: "Couldn\u2019t read the links." }))
        const note = findNamed(sheet, "endToEnd")
        compare(drawn(note), data.shown)
        if (data.shown)
            compare(note.text, "End-to-end encrypted. The key travels in the link, so PELK DRIVE\u2019s servers never see it.")
    }

    function test_escape_closes() {
        const sheet = make(S.sheet({}))
        sheet.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(closes.count, 1)
    }

    function test_send_key_by_phase_and_draft_data() {
        const three = [S.ana, S.zo, S.kofi]
        return [
            { tag: "ready, anyone", phase: "ready", invited: false, people: [], title: "Send", enabled: true, help: "" },
            { tag: "ready, invited, nobody", phase: "ready", invited: true, people: [], title: "Send", enabled: false, help: "" },
            { tag: "ready, invited, three", phase: "ready", invited: true, people: three, title: "Send to 3", enabled: true, help: "" },
            { tag: "offline", phase: "offline", invited: true, people: three, title: "Send to 3", enabled: false, help: "A link needs internet" },
            { tag: "failed", phase: "failed", invited: false, people: [], title: "Send", enabled: false, help: "A link needs internet" },
        ]
    }
    function test_send_key_by_phase_and_draft(data) {
        const sheet = make(S.sheet({ phase: data.phase, phaseSentence: "Couldn\u2019t read the links.",
                                     draft: { invited: data.invited, people: data.people, query: "", password: false, expiry: "week", hideDownload: false } }))
        const send = findNamed(sheet, "sendKey")
        verify(drawn(send))
        verify(!findNamed(sheet, "doneKey").visible)
        compare(send.title, data.title)
        compare(send.enabled, data.enabled)
        compare(send.help, data.help)
        compare(findNamed(sheet, "offlineNotice").visible, data.phase === "offline")
        compare(findNamed(sheet, "failedNotice").visible, data.phase === "failed")
        compare(findNamed(sheet, "linkField").copyEnabled, data.phase === "ready")
        if (data.enabled) {
            mouseClick(send)
            compare(sends.count, 1)
            compare(sends.signalArguments[0][0].people.length, data.people.length)
        }
    }

    // The sheet starts from the first fields fitted to the team, and later fields leave its state.
    function test_state_is_taken_once_and_fitted() {
        const strict = { external: false, audience: "team", maxDays: 7, requirePassword: true, downloads: true }
        const sheet = make(S.sheet({ phase: "ready", policy: strict, options: true,
                                     draft: { invited: false, people: [S.ana, S.zo], query: "", password: false, expiry: "never", hideDownload: false } }))
        compare(sheet.controller.draft.invited, true)
        compare(sheet.controller.draft.people.length, 1)
        compare(sheet.controller.draft.people[0].email, S.ana.email)
        compare(sheet.controller.draft.password, true)
        compare(sheet.controller.draft.expiry, "week")
        compare(sheet.controller.options, true)
        verify(drawn(findNamed(sheet, "optionsBox")))
        sheet.fields = S.sheet({ phase: "ready", policy: strict, options: false,
                                 draft: { invited: false, people: [], query: "", password: false, expiry: "day", hideDownload: true } })
        compare(sheet.controller.draft.people.length, 1)
        compare(sheet.controller.draft.expiry, "week")
        compare(sheet.controller.options, true)
        // The toggle alone closes the options.
        mouseClick(findNamed(sheet, "optionsToggle"))
        compare(sheet.controller.options, false)
        compare(findNamed(sheet, "optionsToggle").radius, 12)
    }

    function test_the_list_is_capped_and_its_cards() {
        const many = []
        for (let i = 0; i < 12; ++i) many.push(S.link("m" + i, i % 3 === 0 ? "live" : "expired", {}))
        const sheet = make(S.sheet({ phase: "ready", links: many }))
        const cards = findNamed(sheet, "linkCards")
        verify(drawn(cards))
        compare(cards.height, 384)
        compare(findNamed(sheet, "liveCount").text, "4 live")
        compare(findNamed(sheet, "listHeading").text, "Links to this file")
        verify(drawn(findNamed(sheet, "doneKey")))
        // Fewer links: the list is as high as its cards.
        const few = make(S.sheet({ phase: "ready", links: S.links.slice(1, 3) }))
        const shortList = findNamed(few, "linkCards")
        tryVerify(() => shortList.contentHeight > 0)
        compare(shortList.height, shortList.contentHeight)
        verify(shortList.height < 384)
        const card = shortList.itemAtIndex(0)
        compare(card.radius, 12)
        const row = findNamed(card, "linkRow")
        verify(row.height >= 56)
        compare(row.opacity, 0.8)
    }

    function test_editor_and_inline_question() {
        const editing = make(S.sheet({ phase: "offline", links: S.links, editing: "l1" }))
        const editingCard = findNamed(editing, "linkCards").itemAtIndex(0)
        compare(editingCard.color, editing.palette_.quietFillStrong)
        verify(drawn(findNamed(editingCard, "linkEditor")))
        compare(findNamed(editingCard, "editorTurnOff").enabled, false)

        const sheet = make(S.sheet({ phase: "ready", links: S.links, confirmOff: "l2" }))
        const cards = findNamed(sheet, "linkCards")
        compare(cards.itemAtIndex(0).color, sheet.palette_.quietFill)
        verify(!findNamed(cards.itemAtIndex(0), "turnOffPanel").visible)
        const asking = cards.itemAtIndex(1)
        const panel = findNamed(asking, "turnOffPanel")
        verify(drawn(panel))
        compare(panel.radius, 8)
        // 8 from the card's sides and foot, its words 12 in.
        compare(panel.mapToItem(asking, 0, 0).x, 8)
        compare(asking.width - (panel.mapToItem(asking, 0, 0).x + panel.width), 8)
        compare(asking.height - (panel.mapToItem(asking, 0, 0).y + panel.height), 8)
        compare(findNamed(panel, "turnOffColumn").x, 12)
        compare(findNamed(panel, "turnOffTitle").text, "Turn off the link to Trailer final.mov?")
        compare(findNamed(panel, "keepOn").title, "Keep it on")
        mouseClick(findNamed(panel, "keepOn"))
        compare(confirms.count, 1)
        compare(confirms.signalArguments[0][0], null)
        mouseClick(findNamed(panel, "turnOffVerb"))
        compare(turnOffs.count, 1)
        compare(turnOffs.signalArguments[0][0].id, "l2")
    }

    // From the editor: a host asks first and only its verb turns the link off; without one the
    // owner is asked.
    function test_turn_off_from_the_editor() {
        const host = createTemporaryObject(hostOf, test)
        const sheet = make(S.sheet({ phase: "ready", links: S.links, editing: "l1" }), { host: host })
        const key = findNamed(findNamed(sheet, "linkCards").itemAtIndex(0), "editorTurnOff")
        mouseClick(key)
        verify(host.confirm !== null)
        compare(host.confirm.verb, "Turn off link")
        host.answer("cancel")
        compare(turnOffs.count, 0)
        mouseClick(key)
        host.answer("verb")
        compare(turnOffs.count, 1)
        compare(host.confirm, null)
        compare(confirms.count, 0)

        const alone = make(S.sheet({ phase: "ready", links: S.links, editing: "l1" }))
        mouseClick(findNamed(findNamed(alone, "linkCards").itemAtIndex(0), "editorTurnOff"))
        compare(confirms.count, 1)
        compare(confirms.signalArguments[0][0].id, "l1")
        compare(turnOffs.count, 0)
    }

    function test_new_link_row_and_the_form_over_links() {
        const strict = { external: false, audience: "team", maxDays: 1, requirePassword: true, downloads: true }
        const sheet = make(S.sheet({ phase: "ready", links: S.links, policy: strict }))
        compare(findNamed(sheet, "newLinkLine").text, "Starts as only people you invite and the password, 1 day")
        verify(drawn(findNamed(sheet, "dashedEdge")))
        const form = make(S.sheet({ phase: "ready", links: S.links, newLink: true }))
        verify(drawn(findNamed(form, "newLinkForm")))
        verify(!findNamed(form, "linkList").visible)
        verify(drawn(findNamed(form, "sendKey")))
    }

    function test_people_picker() {
        const sheet = make(S.sheet({ phase: "ready", options: true,
                                     suggestions: [{ email: "bo@studio.example", name: "Bo Lind", teammate: true }],
                                     draft: { invited: true, people: [], query: "", password: false, expiry: "week", hideDownload: false } }))
        compare(findNamed(sheet, "searchPlaceholder").text, "Search teammates or type an email")
        compare(findNamed(sheet, "pickerHint").text, "Add teammates by name, or anyone by email. Enter adds them.")
        verify(!findNamed(sheet, "suggestions").visible)
        sheet.controller.setQuery("b")
        waitForRendering(sheet)
        const row = findNamed(sheet, "suggestion-bo@studio.example")
        verify(drawn(row))
        compare(row.height, 48)
        compare(row.lit, true)
        mouseClick(row)
        compare(sheet.controller.draft.query, "")
        verify(!findNamed(sheet, "suggestions").visible)
        // The same person again: still one.
        sheet.controller.addPerson({ email: "bo@studio.example", name: "Bo Lind", teammate: true })
        compare(sheet.controller.draft.people.length, 1)
        compare(findNamed(sheet, "peopleCount").text, "1 person")
        verify(!findNamed(sheet, "codeLine").visible)
        for (const p of [S.zo, S.kofi]) sheet.controller.addPerson(p)
        waitForRendering(sheet)
        compare(findNamed(sheet, "peopleCount").text, "3 people")
        compare(findNamed(sheet, "codeLine").text, "2 will get a code")
        const list = findNamed(sheet, "pickedList")
        compare(list.height, 3 * 48)
        compare(list.itemAtIndex(1).height, 48)
        compare(findNamed(list.itemAtIndex(1), "personEmail").visible, false)
        compare(findNamed(list.itemAtIndex(2), "personEmail").visible, true)
        for (let i = 0; i < 4; ++i) sheet.controller.addPerson({ email: "p" + i + "@x.example", name: null, teammate: false })
        waitForRendering(sheet)
        compare(list.height, 240)
        mouseClick(findNamed(list.itemAtIndex(0), "removePerson"))
        compare(sheet.controller.draft.people.length, 6)
        compare(findNamed(sheet, "sendKey").title, "Send to 6")

        const team = make(S.sheet({ phase: "ready", options: true,
                                    policy: { external: false, audience: "team", maxDays: null, requirePassword: false, downloads: true } }))
        compare(findNamed(team, "searchPlaceholder").text, "Search teammates")
        compare(findNamed(team, "pickerHint").text, "Add teammates by name. Enter adds them.")
        verify(drawn(findNamed(team, "teamLine")))
        compare(findNamed(team, "audienceRail").tipOf({ value: false, label: "Anyone with the link" }),
                "Anyone with the link: Your organization keeps links to teammates.")
    }

    // The options under the team's rules: refusals with their reasons, fixed switches and lines.
    function test_options_under_the_rules_data() {
        const p = (extra) => Object.assign({ external: true, audience: "anyone", maxDays: null, requirePassword: false, downloads: true }, extra)
        return [
            { tag: "open", policy: p({}), allowed: ["day", "week", "month", "never"], why: "", maxLine: "",
              password: false, passwordLocked: false, passwordLine: "", download: false, downloadLine: "" },
            { tag: "7 days", policy: p({ maxDays: 7 }), allowed: ["day", "week"], why: "Your organization keeps links to 7 days at most.",
              maxLine: "Your organization keeps links to 7 days at most.", password: false, passwordLocked: false, passwordLine: "",
              download: false, downloadLine: "" },
            { tag: "1 day", policy: p({ maxDays: 1 }), allowed: ["day"], why: "Your organization keeps links to 1 day at most.",
              maxLine: "Your organization keeps links to 1 day at most.", password: false, passwordLocked: false, passwordLine: "",
              download: false, downloadLine: "" },
            { tag: "0 days", policy: p({ maxDays: 0 }), allowed: [], why: "Your organization keeps links to 0 days at most.",
              maxLine: "Your organization keeps links to 0 days at most.", password: false, passwordLocked: false, passwordLine: "",
              download: false, downloadLine: "", picked: "day" },
            { tag: "password required", policy: p({ requirePassword: true }), allowed: ["day", "week", "month", "never"], why: "",
              maxLine: "", password: true, passwordLocked: true, passwordLine: "Your organization asks for a password on every link.",
              download: false, downloadLine: "" },
            { tag: "no downloads", policy: p({ downloads: false }), allowed: ["day", "week", "month", "never"], why: "", maxLine: "",
              password: false, passwordLocked: false, passwordLine: "", download: true,
              downloadLine: "Your organization turns off downloads on links." },
        ]
    }
    function test_options_under_the_rules(data) {
        const sheet = make(S.sheet({ phase: "ready", options: true, policy: data.policy }))
        const rail = findNamed(sheet, "expiryRail")
        for (const e of ["day", "week", "month", "never"]) {
            compare(rail.allowed(e), data.allowed.indexOf(e) >= 0, e)
            const label = { day: "1 day", week: "7 days", month: "30 days", never: "Never" }[e]
            compare(rail.tipOf({ value: e, label: label }), rail.allowed(e) ? label : label + ": " + data.why)
        }
        if (data.picked) compare(rail.picked, data.picked)
        compare(findNamed(sheet, "maxDaysLine").visible, data.maxLine !== "")
        compare(findNamed(sheet, "maxDaysLine").text, data.maxLine)
        const password = findNamed(sheet, "passwordSwitch")
        compare(password.checked, data.password)
        compare(password.enabled, !data.passwordLocked)
        compare(findNamed(sheet, "passwordOption").line, data.passwordLine)
        compare(findNamed(sheet, "passwordField").visible, data.password)
        const download = findNamed(sheet, "downloadSwitch")
        compare(download.checked, data.download)
        compare(download.enabled, data.policy.downloads)
        compare(findNamed(sheet, "downloadOption").line, data.downloadLine)
        compare(findNamed(sheet, "downloadOption").lineTint, data.policy.downloads ? sheet.palette_.ink3 : sheet.palette_.ink2)
    }

    // Chosen freely, the password and the hidden download button say what they mean.
    function test_free_choices_and_the_version() {
        const sheet = make(S.sheet({ phase: "ready", options: true, newer: "Cut 4",
                                     subject: { name: "Trailer.mov", detail: "", kind: "video", count: 1, version: "Cut 3" } }))
        mouseClick(findNamed(sheet, "passwordSwitch"))
        compare(sheet.controller.draft.password, true)
        compare(findNamed(sheet, "passwordOption").line, "Send the password a different way than the link.")
        verify(findNamed(sheet, "passwordField").visible)
        mouseClick(findNamed(sheet, "passwordSwitch"))
        compare(findNamed(sheet, "passwordOption").line, "")
        verify(!findNamed(sheet, "passwordField").visible)
        mouseClick(findNamed(sheet, "downloadSwitch"))
        compare(findNamed(sheet, "downloadOption").line, "Viewers can still record what they watch.")
        compare(findNamed(sheet, "versionOption").line,
                "This version, Cut 3. They see exactly what you sent, even while you keep editing. Cut 4 is on the drive.")
        verify(findNamed(sheet, "updateVersion").visible)
        const plain = make(S.sheet({ phase: "ready", options: true }))
        verify(findNamed(plain, "versionOption").visible)
        compare(findNamed(plain, "versionOption").line, "")
        verify(!findNamed(plain, "updateVersion").visible)
        const two = make(S.sheet({ phase: "ready", options: true, subject: { name: "2 items", detail: "", kind: "video", count: 2, version: null } }))
        verify(!findNamed(two, "versionOption").visible)
    }
}
