import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// The move card over the scripted service and a confirmation host, pressed as a person presses
// it: each state's view word for word with its bar and buttons, the call each button sends with
// its arguments, the move confirmed ("Starting…" while it runs, dismissed once answered) or
// cancelled (nothing sent, still ready), the let-go and cancel confirmations, nothing asked
// without a host, the answer's line and its tone, and the card's measures.
Item {
    id: root
    width: 760
    height: 900
    Environment.motionStill: true

    readonly property real gb: 1000000000
    readonly property string nameOnly: ", free 0, internal false, connected true, total none, path none"

    ConfirmHost { id: confirmer }
    Item { id: hosted; anchors.fill: parent; ViewEnvironment.confirmHost: confirmer }
    Item { id: unhosted; anchors.fill: parent }

    Component { id: cardOf; StorageLocationMove { width: 680 } }
    Component { id: serviceOf; ScriptedDriveService {} }

    TestCase {
        name: "StorageLocationMove"
        when: windowShown

        function findNamed(item, name) {
            if (!item) return null
            if (item.objectName === name) return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found) return found
            }
            return null
        }
        function named(item, name) {
            const found = findNamed(item, name)
            verify(found, name)
            return found
        }
        function shown(item) {
            for (let at = item; at; at = at.parent)
                if (!at.visible) return false
            return true
        }
        // The card for Footage, whose files are on Home, drawing `move` (a move's fields).
        function make(move, parent) {
            confirmer.dismiss()
            const service = createTemporaryObject(serviceOf, root)
            const state = DriveSamples.drive({ move: move }).move
            const card = createTemporaryObject(cardOf, parent || hosted, {
                state: state, drive: "Footage", from: "Home", service: service, driveID: "d-1" })
            verify(card)
            waitForRendering(Frame.asked(card))
            return { card: card, service: service }
        }
        // The buttons shown, in their row's order: "label" or "label (prominent)".
        function buttons(card) {
            const row = named(card, "moveButtons")
            if (!shown(row)) return []
            const found = []
            for (let i = 0; i < row.children.length; ++i) {
                const key = row.children[i]
                if (key.objectName.startsWith("moveButton-") && key.visible)
                    found.push(key.text + (key.prominent ? " (prominent)" : ""))
            }
            return found
        }
        function press(card, action) {
            const key = named(card, "moveButton-" + action)
            verify(shown(key), action + " is shown")
            mouseClick(key)
        }
        function lineOf(card) { return shown(named(card, "moveLineRow")) ? named(card, "moveLine").text : "" }
        function noticeOf(card) {
            const notice = named(card, "moveNotice")
            return shown(notice) ? notice.tone + ": " + notice.text : ""
        }

        function test_eachStatesView_data() {
            const moving = "Moving this drive\u2019s files"
            return [
                { tag: "checking", move: { kind: "checking", disk: "Spare" }, title: moving, spinner: true,
                  line: "Checking Spare. Nothing moves until you say so.", notice: "", buttons: [] },
                { tag: "not enough space", move: { kind: "notEnoughSpace", disk: "Spare", needed: 10 * root.gb, free: 8 * root.gb },
                  title: moving, line: "",
                  notice: "warning: Spare has 8 GB free for PELK DRIVE, and Footage keeps 10 GB offline. Free up 2 GB on Spare, or choose another disk.",
                  buttons: ["Choose another disk"] },
                { tag: "not enough space, free above needed",
                  move: { kind: "notEnoughSpace", disk: "Spare", needed: 8 * root.gb, free: 10 * root.gb },
                  title: moving, line: "",
                  notice: "warning: Spare has 10 GB free for PELK DRIVE, and Footage keeps 8 GB offline. Free up 0 bytes on Spare, or choose another disk.",
                  buttons: ["Choose another disk"] },
                { tag: "unsupported", move: { kind: "unsupported", disk: "Stick", why: "Stick is read-only." },
                  title: moving, line: "", notice: "warning: Stick is read-only.", buttons: ["Choose another disk"] },
                { tag: "needs permission", move: { kind: "needsPermission", disk: "Spare" }, title: moving, line: "",
                  notice: "warning: PELK DRIVE needs permission to write to Spare. Make it writable for you, then check again.",
                  buttons: ["Check again (prominent)"] },
                { tag: "ready", move: { kind: "ready", disk: "Spare", bytes: 7 * root.gb }, title: moving,
                  line: "Ready. 7 GB moves to Spare. Footage keeps working while it moves.", notice: "",
                  buttons: ["Keep files where they are", "Move to Spare (prominent)"] },
                { tag: "ready with a note", move: { kind: "ready", disk: "Spare", bytes: 7 * root.gb, note: "Spare is slow." },
                  title: moving, line: "Ready. 7 GB moves to Spare. Footage keeps working while it moves.",
                  notice: "quiet: Spare is slow.", buttons: ["Keep files where they are", "Move to Spare (prominent)"] },
                { tag: "moving, a minute left", move: { kind: "moving", disk: "Spare", done: 2 * root.gb, total: 8 * root.gb, minutesLeft: 1 },
                  title: moving, line: "Moving to Spare. 2 GB of 8 GB moved. About 1 minute left. Footage keeps working while it moves.",
                  meter: { fraction: 0.25, live: true, tint: "residencyOnThisMac" }, notice: "", buttons: ["Cancel move"] },
                { tag: "moving, no estimate", move: { kind: "moving", disk: "Spare", done: 9 * root.gb, total: 8 * root.gb },
                  title: moving, line: "Moving to Spare. 8 GB of 8 GB moved. Footage keeps working while it moves.",
                  meter: { fraction: 0.99, live: true, tint: "residencyOnThisMac" }, notice: "", buttons: ["Cancel move"] },
                { tag: "moving, a total of 0", move: { kind: "moving", disk: "Spare", done: 3, total: 0, minutesLeft: 5 },
                  title: moving, line: "Moving to Spare. 0 bytes of 0 bytes moved. About 5 minutes left. Footage keeps working while it moves.",
                  meter: { fraction: 0.99, live: true, tint: "residencyOnThisMac" }, notice: "", buttons: ["Cancel move"] },
                { tag: "moving, paused", move: { kind: "moving", disk: "Spare", done: 6 * root.gb, total: 8 * root.gb,
                                                 waiting: "Paused. Plug in Old to finish moving the files still on it.", letGo: "Old" },
                  title: moving, line: "Moving to Spare. 6 GB of 8 GB moved. Footage keeps working while it moves.",
                  meter: { fraction: 0.75, live: false, tint: "residencyOnThisMac" },
                  notice: "warning: Paused. Plug in Old to finish moving the files still on it.",
                  buttons: ["Let go of Old", "Cancel move"] },
                { tag: "cancelled, going back", move: { kind: "cancelled", back: "Home", done: 1 * root.gb, total: 4 * root.gb },
                  title: moving, line: "Cancelled. Files already moved are going back to Home. Footage keeps working.",
                  meter: { fraction: 0.25, live: true, tint: "ink4" }, notice: "", buttons: [] },
                { tag: "cancelled, settled", move: { kind: "cancelled", back: "Home", settled: true }, title: moving, line: "",
                  notice: "success: Cancelled. Everything is back on Home. Nothing was lost.", buttons: ["Close"] },
                { tag: "failed", move: { kind: "failed", why: "Spare is full.", from: "Home" }, title: moving, line: "",
                  notice: "warning: Nothing moved. Footage\u2019s files are still on Home, and still work. Spare is full.",
                  buttons: ["Choose another disk"] },
                { tag: "done", move: { kind: "done", disk: "Spare" }, title: moving, line: "",
                  notice: "success: Done. Footage now keeps its files on Spare.", buttons: ["Close"] },
                { tag: "away", move: { kind: "away", disk: "Archive", waitingFiles: 1, waitingBytes: 2 * root.gb },
                  title: "Where it\u2019s kept", line: "",
                  notice: "warning: Archive isn\u2019t connected. Files kept offline on it open from the cloud until it\u2019s back. Nothing is lost. 1 save (2 GB) wait on it to finish uploading. Plug it in to send them.",
                  buttons: ["Use this device until it\u2019s back", "Check again (prominent)"] },
                { tag: "away, using this device", move: { kind: "away", disk: "Archive", usingThisDevice: true },
                  title: "Where it\u2019s kept", line: "",
                  notice: "warning: Archive isn\u2019t connected. Using this device until it\u2019s back.",
                  buttons: ["Stop using this device", "Check again (prominent)"] },
            ]
        }
        function test_eachStatesView(data) {
            const card = make(data.move).card
            compare(named(card, "cardTitle").text, data.title)
            compare(lineOf(card), data.line)
            compare(shown(named(card, "moveSpinner")), !!data.spinner)
            const meter = named(card, "moveMeter")
            compare(shown(meter), !!data.meter)
            if (data.meter) {
                fuzzyCompare(meter.fraction, data.meter.fraction, 1e-9)
                compare(meter.live, data.meter.live)
                verify(Qt.colorEqual(meter.tint, card.palette_[data.meter.tint]), data.meter.tint)
                // The bar takes the card's width.
                compare(meter.width, named(card, "moveColumn").width)
            }
            compare(noticeOf(card), data.notice)
            compare(buttons(card), data.buttons)
            verify(!shown(named(card, "moveOutcome")))
        }

        // The digits of a running count keep their width as it counts.
        function test_theMovingLineHasFixedDigits() {
            const moving = make({ kind: "moving", disk: "Spare", done: 1, total: 2 }).card
            compare(named(moving, "moveLine").font.family, Tokens.monospacedDigits(Tokens.textStyle("callout")).family)
            compare(named(moving, "moveLine").font.pixelSize, Tokens.textStyle("callout").pixelSize)
            const ready = make({ kind: "ready", disk: "Spare", bytes: 1 }).card
            compare(named(ready, "moveLine").font.family, Tokens.textStyle("callout").family)
        }

        function test_eachButtonsCall_data() {
            return [
                { tag: "choose another disk", move: { kind: "notEnoughSpace", disk: "Spare", needed: 2, free: 1 },
                  action: "forget", calls: ["forgetMove d-1"] },
                { tag: "keep files where they are", move: { kind: "ready", disk: "Spare", bytes: 1 },
                  action: "forget", calls: ["forgetMove d-1"] },
                { tag: "close a done move", move: { kind: "done", disk: "Spare" }, action: "forget", calls: ["forgetMove d-1"] },
                { tag: "close a settled cancel", move: { kind: "cancelled", back: "Home", settled: true }, action: "forget",
                  calls: ["forgetMove d-1"] },
                { tag: "choose another after a failure", move: { kind: "failed", why: "No.", from: "Home" }, action: "forget",
                  calls: ["forgetMove d-1"] },
                { tag: "check again, another disk, by name",
                  move: { kind: "needsPermission", disk: "Spare" }, action: "checkAgain",
                  calls: ["checkMove d-1 Spare" + root.nameOnly], kind: "failed",
                  sentence: "Plug in the disk you want, and it shows up here to choose. Nothing moved.", tone: "warning" },
                { tag: "use this device until it's back", move: { kind: "away", disk: "Archive" }, action: "useThisDevice",
                  calls: ["answerAwayDisk d-1 1"], kind: "done", sentence: "Using this device until it\u2019s back.",
                  tone: "success" },
                { tag: "stop using this device", move: { kind: "away", disk: "Archive", usingThisDevice: true },
                  action: "stopUsingThisDevice", calls: ["answerAwayDisk d-1 2"], kind: "offline",
                  sentence: "You\u2019re offline.", tone: "quiet" },
                { tag: "check again, away", move: { kind: "away", disk: "Archive" }, action: "awayCheckAgain",
                  calls: ["answerAwayDisk d-1 0"], kind: "conflict", sentence: "Archive changed meanwhile.", tone: "warning" },
            ]
        }
        function test_eachButtonsCall(data) {
            const made = make(data.move)
            if (data.kind) made.service.script(data.calls[0].split(" ")[0], data.kind, data.sentence)
            press(made.card, data.action)
            verify(confirmer.confirm === null)
            compare(made.service.calls, data.calls)
            const outcome = named(made.card, "moveOutcome")
            if (data.kind) {
                tryVerify(() => shown(outcome))
                compare(outcome.text, data.sentence)
                compare(outcome.tone, data.tone)
            } else {
                // Forgetting answers nothing: the next snapshot takes the card away.
                wait(0)
                verify(!shown(outcome))
            }
        }

        function test_theMoveIsConfirmedStartingAndDismissedOnceAnswered_data() {
            return [
                { tag: "started", kind: "started", sentence: "", line: false },
                { tag: "failed", kind: "failed", sentence: "PELK DRIVE couldn\u2019t read its answer.", line: true },
            ]
        }
        function test_theMoveIsConfirmedStartingAndDismissedOnceAnswered(data) {
            const made = make({ kind: "ready", disk: "Back Up", bytes: 7 * root.gb })
            made.service.script("moveStore", data.kind, data.sentence)
            made.service.holding = true
            press(made.card, "move")
            verify(confirmer.confirm)
            compare(confirmer.confirm.title, "Move Footage to Back Up?")
            compare(confirmer.confirm.body, "7 GB of its offline files and cache move from Home to Back Up. Footage keeps working while it moves, and nothing downloads again.")
            compare(confirmer.confirm.verb, "Move to Back Up")
            compare(confirmer.confirm.cancel, "Keep files where they are")
            compare(made.service.calls, [])
            confirmer.answer("verb")
            compare(confirmer.busy, "Starting\u2026")
            verify(confirmer.confirm)
            // The disk by its name only: the service finds it among the disks it offers.
            compare(made.service.calls, ["moveStore d-1 Back Up" + root.nameOnly])
            made.service.release()
            tryVerify(() => confirmer.confirm === null)
            compare(confirmer.busy, undefined)
            compare(shown(named(made.card, "moveOutcome")), data.line)
            if (data.line) {
                compare(named(made.card, "moveOutcome").text, data.sentence)
                compare(named(made.card, "moveOutcome").tone, "warning")
            }
        }

        // The tab takes the card away when the drive's move is dropped; a question it asked still goes.
        function test_theQuestionGoesOnceAnsweredAfterTheCardWent() {
            const made = make({ kind: "ready", disk: "Spare", bytes: 1 })
            made.service.holding = true
            press(made.card, "move")
            confirmer.answer("verb")
            compare(confirmer.busy, "Starting\u2026")
            made.card.destroy()
            tryVerify(() => findNamed(hosted, "storageLocationMove") === null)
            gc()
            made.service.release()
            tryVerify(() => confirmer.confirm === null)
            compare(made.service.calls, ["moveStore d-1 Spare" + root.nameOnly])
        }

        function test_cancellingTheMoveConfirmationLeavesItReady() {
            const made = make({ kind: "ready", disk: "Spare", bytes: 7 * root.gb })
            press(made.card, "move")
            verify(confirmer.confirm)
            confirmer.answer("cancel")
            verify(confirmer.confirm === null)
            wait(0)
            compare(made.service.calls, [])
            waitForRendering(Frame.asked(made.card))
            compare(lineOf(made.card), "Ready. 7 GB moves to Spare. Footage keeps working while it moves.")
            compare(buttons(made.card), ["Keep files where they are", "Move to Spare (prominent)"])
            verify(!shown(named(made.card, "moveOutcome")))
        }

        function test_letGoAndCancelAskFirstWithoutABusyText_data() {
            return [
                { tag: "let go", action: "letGo", title: "Finish moving Footage without Old?", verb: "Let go of Old",
                  cancel: "Wait for Old", destructive: true, call: "letGoOfAwayDisk d-1",
                  sentence: "Let go of Old. Files kept offline download again onto Spare." },
                { tag: "cancel move", action: "cancelMove", title: "Cancel moving Footage?", verb: "Cancel move",
                  cancel: "Keep moving", destructive: false, call: "cancelMove d-1",
                  body: "Files already on Spare go back to Home. Footage keeps working while they do, and nothing is lost.",
                  sentence: "" },
            ]
        }
        function test_letGoAndCancelAskFirstWithoutABusyText(data) {
            const made = make({ kind: "moving", disk: "Spare", done: 1 * root.gb, total: 4 * root.gb,
                                waiting: "Paused. Plug in Old to finish moving the files still on it.", letGo: "Old" })
            made.service.script(data.call.split(" ")[0], "done", data.sentence)
            made.service.holding = true
            press(made.card, data.action)
            verify(confirmer.confirm)
            compare(confirmer.confirm.title, data.title)
            compare(confirmer.confirm.verb, data.verb)
            compare(confirmer.confirm.cancel, data.cancel)
            compare(confirmer.confirm.destructive, data.destructive)
            if (data.body) compare(confirmer.confirm.body, data.body)
            // Kept moving: nothing sent.
            confirmer.answer("cancel")
            compare(made.service.calls, [])
            press(made.card, data.action)
            confirmer.answer("verb")
            compare(confirmer.busy, undefined)
            verify(confirmer.confirm)
            compare(made.service.calls, [data.call])
            made.service.release()
            tryVerify(() => confirmer.confirm === null)
            compare(shown(named(made.card, "moveOutcome")), data.sentence !== "")
            if (data.sentence !== "") {
                compare(named(made.card, "moveOutcome").text, data.sentence)
                compare(named(made.card, "moveOutcome").tone, "success")
            }
        }

        function test_withoutAConfirmationHostNothingIsAsked() {
            const ready = make({ kind: "ready", disk: "Spare", bytes: 1 }, unhosted)
            press(ready.card, "move")
            const moving = make({ kind: "moving", disk: "Spare", done: 1, total: 2, letGo: "Old", waiting: "Paused." }, unhosted)
            press(moving.card, "letGo")
            press(moving.card, "cancelMove")
            verify(confirmer.confirm === null)
            wait(0)
            compare(ready.service.calls, [])
            compare(moving.service.calls, [])
        }

        // Each answer replaces the last; an empty sentence shows no line.
        function test_theAnswersLine_data() {
            return [
                { tag: "done", kind: "done", sentence: "Saved.", tone: "success" },
                { tag: "started", kind: "started", sentence: "Checking.", tone: "quiet" },
                { tag: "not available yet", kind: "notAvailableYet", sentence: "Later.", tone: "quiet" },
                { tag: "offline", kind: "offline", sentence: "Offline.", tone: "quiet" },
                { tag: "failed", kind: "failed", sentence: "It failed.", tone: "warning" },
                { tag: "conflict", kind: "conflict", sentence: "It changed.", tone: "warning" },
                { tag: "empty", kind: "failed", sentence: "", tone: "" },
            ]
        }
        function test_theAnswersLine(data) {
            const made = make({ kind: "away", disk: "Archive" })
            made.service.script("answerAwayDisk", "done", "First.")
            press(made.card, "useThisDevice")
            tryCompare(named(made.card, "moveOutcome"), "text", "First.")
            made.service.script("answerAwayDisk", data.kind, data.sentence)
            press(made.card, "awayCheckAgain")
            const outcome = named(made.card, "moveOutcome")
            tryVerify(() => made.card.calls.length === 0 && outcome.text !== "First.")
            waitForRendering(Frame.asked(made.card))
            compare(shown(outcome), data.sentence !== "")
            if (data.sentence !== "") {
                compare(outcome.text, data.sentence)
                compare(outcome.tone, data.tone)
            }
        }

        // 8 between the rows and 8 above and below them, inside the plate's own 16 and 4; the
        // buttons at the trailing edge, 8 apart.
        function test_theCardsMeasures() {
            const made = make({ kind: "moving", disk: "Spare", done: 1 * root.gb, total: 4 * root.gb,
                                waiting: "Paused. Plug in Old to finish moving the files still on it.", letGo: "Old" })
            const card = made.card
            made.service.script("cancelMove", "failed", "Footage isn\u2019t moving any more.")
            press(card, "cancelMove")
            confirmer.answer("verb")
            tryVerify(() => shown(named(card, "moveOutcome")))
            waitForRendering(Frame.asked(card))
            const body = named(card, "cardBody")
            const at = item => item.mapToItem(body, 0, 0)
            const rows = ["moveLineRow", "moveMeter", "moveNotice", "moveButtons", "moveOutcome"].map(n => named(card, n))
            compare(at(rows[0]).y, 8)
            for (let i = 1; i < rows.length; ++i)
                compare(at(rows[i]).y, at(rows[i - 1]).y + rows[i - 1].height + 8, rows[i].objectName)
            const last = rows[rows.length - 1]
            compare(body.height, at(last).y + last.height + 8)
            compare(named(card, "cardPlate").height, body.height + 8)
            compare(at(rows[0]).x, 0)
            compare(rows[1].width, body.width)
            const letGo = named(card, "moveButton-letGo"), cancel = named(card, "moveButton-cancelMove")
            compare(at(cancel).x + cancel.width, body.width)
            compare(at(cancel).x - (at(letGo).x + letGo.width), 8)
            // The checking line: the spinner and the line centred on one another, 8 apart.
            const checking = make({ kind: "checking", disk: "Spare" }).card
            const spinner = named(checking, "moveSpinner"), line = named(checking, "moveLine")
            const cb = named(checking, "cardBody")
            compare(line.mapToItem(cb, 0, 0).x, spinner.mapToItem(cb, 0, 0).x + spinner.width + 8)
            fuzzyCompare(spinner.mapToItem(cb, 0, 0).y + spinner.height / 2, line.mapToItem(cb, 0, 0).y + line.height / 2, 0.5)
        }

        // A long disk name wraps in the line and shortens in its key; nothing leaves the card.
        function test_aLongDiskNameStaysInTheCard() {
            const longName = "Archive disk of the studio with a name far too long to fit on one key"
            const card = make({ kind: "ready", disk: longName, bytes: 7 * root.gb }).card
            const body = named(card, "cardBody")
            const move = named(card, "moveButton-move")
            const keep = named(card, "moveButton-forget")
            verify(keep.mapToItem(body, 0, 0).x >= 0)
            compare(keep.width, keep.implicitWidth)
            compare(move.mapToItem(body, 0, 0).x + move.width, body.width)
            verify(move.width < move.implicitWidth)
            verify(named(card, "moveLine").lineCount > 1)
        }
    }
}
