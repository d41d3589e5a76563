import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.DriveSettings

// The card that shows and drives moving a drive's local files (offline files and cache) to another
// disk of this device: it draws the move's state as the drive's snapshot carries it, and each of
// its buttons sends one service call. The move, let-go and cancel buttons ask the confirmation
// host first (with none, they do nothing); the move's confirmation says "Starting…" while its call
// runs, and each confirmation is dismissed once its call answers. The sentence of the last answer
// shows at the bottom. The drive's move state's value (MoveStateValue) words everything.
SettingsCard {
    id: card
    objectName: "storageLocationMove"
    // The drive's move (a moveState), as the drive's snapshot carries it.
    property var state: null
    property string drive
    // The disk the drive keeps its files on now.
    property string from
    property QtObject service: null
    property string driveID
    property QtObject host: ViewEnvironment.confirmHost
    // The answer of the card's last call (a settingsOutcome), or null before any.
    property var outcome: null

    readonly property var view: state ? state.card(drive) : null
    readonly property var palette_: Environment.palette
    // The calls still to answer, kept until they do.
    property var calls: []

    title: view ? view.title : ""
    visible: view !== null

    function keep(call, answered) {
        if (!call) return
        if (call.answered) {
            answered(call.outcome)
            return
        }
        calls = calls.concat([call])
        call.finished.connect(function() {
            // The card went before its call answered: nothing of it to write to.
            if (!card) return
            card.calls = card.calls.filter(c => c !== call)
            answered(call.outcome)
        })
    }
    function answer(call) {
        keep(call, function(outcome) { card.outcome = outcome })
    }
    // Asks `question` and, on its verb, runs `start` (a function giving the call), shows its answer
    // and then dismisses the host that asked.
    function confirmThen(question, start, busy) {
        if (!host) return
        host.ask(question, function(choice) {
            if (choice !== "verb") return
            const asked = card.host
            if (asked && busy) asked.busy = busy
            const call = start()
            card.keep(call, function(outcome) { card.outcome = outcome })
            if (!asked) return
            // A connection of its own, made after the outcome's: the question goes once the call
            // answers even when the card went meanwhile (the move it drew having been dropped).
            if (!call || call.answered) asked.dismiss()
            else call.finished.connect(function() { asked.dismiss() })
        })
    }
    function act(action) {
        if (!service || !state) return
        // What the person pressed for, whatever snapshot comes before the confirmation is answered.
        const svc = service, id = driveID, disk = state.disk
        if (action === "forget") svc.forgetMove(id)
        else if (action === "checkAgain") answer(svc.checkMove(id, disk))
        else if (action === "move") confirmThen(state.moveQuestion(drive, from), () => svc.moveStore(id, disk), "Starting\u2026")
        else if (action === "letGo") confirmThen(state.letGoQuestion(drive), () => svc.letGoOfAwayDisk(id))
        else if (action === "cancelMove") confirmThen(state.cancelQuestion(drive, from), () => svc.cancelMove(id))
        else if (action === "useThisDevice") answer(svc.answerAwayDisk(id, 1))
        else if (action === "stopUsingThisDevice") answer(svc.answerAwayDisk(id, 2))
        else if (action === "awayCheckAgain") answer(svc.answerAwayDisk(id, 0))
    }

    ColumnLayout {
        objectName: "moveColumn"
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        spacing: 8

        RowLayout {
            objectName: "moveLineRow"
            Layout.fillWidth: true
            visible: card.view !== null && card.view.line !== ""
            spacing: 8
            Spinner {
                objectName: "moveSpinner"
                Layout.alignment: Qt.AlignVCenter
                visible: card.view !== null && card.view.spinner
                Accessible.role: Accessible.Animation
                Accessible.name: "Checking"
            }
            Text {
                objectName: "moveLine"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: card.view ? card.view.line : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: card.view && card.view.figures ? Tokens.monospacedDigits(Tokens.textStyle("callout"))
                                                     : Tokens.textStyle("callout")
                color: card.palette_.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        MeterBar {
            objectName: "moveMeter"
            Layout.fillWidth: true
            visible: card.view !== null && card.view.meter !== null
            fraction: visible ? card.view.meter.fraction : 0
            tint: visible ? card.palette_[card.view.meter.tint] : card.palette_.ink
            live: visible && card.view.meter.live
        }

        NoticeLine {
            objectName: "moveNotice"
            Layout.fillWidth: true
            visible: card.view !== null && card.view.notice !== null
            text: visible ? card.view.notice.text : ""
            tone: visible ? card.view.notice.tone : "quiet"
        }

        RowLayout {
            objectName: "moveButtons"
            Layout.fillWidth: true
            visible: card.view !== null && card.view.buttons.length > 0
            spacing: 8
            Item { Layout.fillWidth: true; implicitHeight: 1 }
            Repeater {
                model: card.view ? card.view.buttons : []
                KeyButton {
                    required property var modelData
                    objectName: "moveButton-" + modelData.action
                    // A key that names a disk gives way to a long name, its label ending in an
                    // ellipsis; the others keep their words whole. (A layout holds a key that
                    // doesn't fill at its implicit width.)
                    readonly property bool givesWay: modelData.action === "move" || modelData.action === "letGo"
                    Layout.fillWidth: givesWay
                    Layout.minimumWidth: givesWay ? Math.min(implicitWidth, 96) : implicitWidth
                    Layout.maximumWidth: implicitWidth
                    text: modelData.label
                    prominent: modelData.prominent
                    onClicked: card.act(modelData.action)
                }
            }
        }

        NoticeLine {
            objectName: "moveOutcome"
            Layout.fillWidth: true
            visible: card.outcome !== null && card.outcome !== undefined && card.outcome.sentence !== ""
            text: visible ? card.outcome.sentence : ""
            tone: visible ? GeneralTabRules.tone(card.outcome) : "quiet"
        }
    }
}
