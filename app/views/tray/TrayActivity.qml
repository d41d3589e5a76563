import QtQuick
import Pelk.Design
import Pelk.Tray

// The activity tab: what is moving. The files open on other devices first; then, when nothing
// moves at all (copies kept for the person do not count: only the person clears them, so they never
// hold the tab from its settled state), the empty state: "Nothing moving" with the model's note,
// or, while saves of this device have not reached the team, what becomes of them (`waiting`, kept
// here through an outage when `outage`); otherwise that sentence as a line above the rows when
// there is one, the uploads other devices are making under "From other devices", and this device's
// transfers under "Now" ("Kept on this device" when only kept copies are listed): those needing
// attention; while copies of saves that never reached their drive are among them, one way to clear
// them all (`clearNeverLanded(choice)`); then the up and down groups of the plan. A group of one
// shows its row; a larger group its summary, which opens to its first 8 files and "and N more".
// Groups open along the 0.56 s curve and close along the 0.18 s one, unrolling under their summary
// (at once with reduce motion), and remember by "up" and "down" whether they are open while the tab
// lives. Rows keep their place by their identity as the model publishes, and settle in when they
// arrive: the elsewhere and attention rows by their place, the groups after the attention rows.
// `act(row, action)` carries out a row's action.
Column {
    id: activity
    property var rows: []
    property var elsewhere: []
    property var openElsewhere: TrayValues.presence({})
    property string note
    // The sentence about this device's saves the team does not have yet; empty while none wait.
    property string waiting
    property bool outage: false
    // The ids of the open groups.
    property var open: ({})
    signal act(var row, string action)
    signal clearNeverLanded(string choice)

    readonly property var plan: TrayValues.plan(rows)
    readonly property bool nothingMoving: plan.moving === 0 && elsewhere.length === 0 && openElsewhere.rows === 0
    readonly property bool reduceMotion: Environment.reduceMotion

    function isOpen(id) { return open[id] === true }
    function toggle(id) {
        const next = Object.assign({}, open)
        if (next[id] === true) delete next[id]
        else next[id] = true
        open = next
    }

    width: parent ? parent.width : implicitWidth
    spacing: 0

    TrayPresence { answer: activity.openElsewhere; width: activity.width }

    Loader {
        objectName: "empty"
        active: activity.nothingMoving && activity.waiting === ""
        visible: active
        width: activity.width
        sourceComponent: TrayEmpty {
            width: activity.width
            symbol: "checkmark.circle"
            title: "Nothing moving"
            message: activity.note
        }
    }
    Loader {
        objectName: "waitingEmpty"
        active: activity.nothingMoving && activity.waiting !== ""
        visible: active
        width: activity.width
        sourceComponent: TrayEmpty {
            width: activity.width
            symbol: activity.outage ? "internaldrive" : "arrow.up.circle"
            title: activity.outage ? "Kept on this computer" : "Reaching the team"
            message: activity.waiting
        }
    }
    TrayWaitingLine {
        objectName: "waitingLine"
        visible: !activity.nothingMoving && activity.waiting !== ""
        width: activity.width
        text: activity.waiting
        outage: activity.outage
    }

    TraySection {
        objectName: "fromOtherDevices"
        visible: activity.elsewhere.length > 0
        width: activity.width
        text: "From other devices"
    }
    Repeater {
        model: KeyedList { values: activity.elsewhere }
        Item {
            id: elsewhereEntry
            required property var value
            required property int index
            objectName: "elsewhere-" + value.id
            width: activity.width
            height: elsewhereRow.implicitHeight
            SettleIn {
                index: elsewhereEntry.index
                perRow: false
                lead: 0
                anchors.fill: parent
                TrayElsewhereRow { id: elsewhereRow; objectName: "row"; width: activity.width; upload: elsewhereEntry.value }
            }
        }
    }

    TraySection {
        objectName: "now"
        visible: activity.rows.length > 0
        width: activity.width
        text: activity.plan.moving > 0 ? "Now" : "Kept on this device"
    }
    Repeater {
        model: KeyedList { values: activity.plan.attention }
        Item {
            id: attentionEntry
            required property var value
            required property int index
            objectName: "attention-" + value.id
            width: activity.width
            height: attentionRow.implicitHeight
            SettleIn {
                index: attentionEntry.index
                perRow: false
                lead: 0
                anchors.fill: parent
                TrayAttentionRow {
                    id: attentionRow
                    objectName: "row"
                    width: activity.width
                    transfer: attentionEntry.value
                    onAct: (row, action) => activity.act(row, action)
                }
            }
        }
    }
    TrayNeverLanded {
        objectName: "neverLanded"
        visible: activity.plan.neverLanded > 0
        width: activity.width
        copies: activity.plan.neverLanded
        onClear: (choice) => activity.clearNeverLanded(choice)
    }
    Repeater {
        model: KeyedList { values: activity.plan.groups }
        Item {
            id: groupEntry
            required property var value
            required property int index
            readonly property bool single: value.count === 1
            readonly property bool opened: activity.isOpen(value.id)
            objectName: "group-" + value.id
            width: activity.width
            height: groupColumn.implicitHeight
            SettleIn {
                index: activity.plan.attention.length + groupEntry.index
                perRow: false
                lead: 0
                anchors.fill: parent
                Column {
                    id: groupColumn
                    width: activity.width
                    Loader {
                        objectName: "single"
                        active: groupEntry.single
                        visible: active
                        width: activity.width
                        sourceComponent: TrayTransferRow {
                            width: activity.width
                            transfer: groupEntry.value.shown[0]
                            nested: false
                        }
                    }
                    Loader {
                        objectName: "summary"
                        active: !groupEntry.single
                        visible: active
                        width: activity.width
                        sourceComponent: Column {
                            width: activity.width
                            readonly property alias summary: summary
                            readonly property alias files: files
                            TraySummaryRow {
                                id: summary
                                width: activity.width
                                group: groupEntry.value
                                open: groupEntry.opened
                                onToggle: activity.toggle(groupEntry.value.id)
                            }
                            TrayGroupFiles {
                                id: files
                                width: activity.width
                                group: groupEntry.value
                                open: groupEntry.opened
                            }
                        }
                    }
                }
            }
        }
    }
}
