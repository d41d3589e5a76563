import QtQuick
import Pelk.Design
import Pelk.FirstRun
import Pelk.Account

// The organisation's name: the wordmark, the kind's label over the field and the line under it,
// then the refusal, the note, the wait while it is set up (the offline line while the network is
// down) and, once founded, how to finish signing in. The main key sets it up, finishes signing in
// or shows "Setting up"; "Stop waiting" stands beside it while offline. Back goes to whom it is
// for, off while working or founded; Escape cancels unless it waits for the network.
// `name` holds kind (the account model's DraftKind), name, refusal, working, offline, founded and
// note; an absent text is undefined.
FRCard {
    id: card
    property var name: ({ kind: AccountModel.Personal, name: "" })
    property FRActions act: null
    readonly property int kind: name.kind === AccountModel.Business ? AccountModel.Business : AccountModel.Personal
    readonly property bool working: name.working === true
    readonly property bool founded: name.founded === true
    readonly property string unfinishedLine: FirstRunValues.unfinishedSignInLine(name.name || "")
    readonly property bool offline: given(name.offline)
    readonly property bool refused: given(name.refusal)
    readonly property string label: FirstRunValues.nameLabel(kind)

    function given(v) { return v !== undefined && v !== null }

    back: function() { card.act.back() }
    backOff: working || founded
    escapeAction: offline ? null : function() { card.act.cancel() }

    FRHeading { mark: Wordmark.Drive }
    Item {
        objectName: "nameBlock"
        height: nameColumn.implicitHeight + 8
        Column {
            id: nameColumn
            y: 8
            width: parent.width
            spacing: 4
            Text {
                objectName: "nameLabel"
                width: parent.width
                text: card.label
                textFormat: Text.PlainText
                font.family: Tokens.textStyle("callout").family
                font.pixelSize: Tokens.textStyle("callout").pixelSize
                font.weight: Font.Medium
                color: card.Environment.palette.ink2
            }
            FRField {
                id: field
                objectName: "field"
                width: parent.width
                label: card.label
                text: card.name.name || ""
                enabled: !card.working && !card.founded
                onTextEdited: card.act.rename(text)
                onSubmitted: card.act.setUp()
            }
            Text {
                objectName: "nameLead"
                width: parent.width
                text: FirstRunValues.nameLead(card.kind)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Tokens.textStyle("callout")
                color: card.Environment.palette.ink3
            }
        }
    }
    FRLine {
        objectName: "refusal"
        visible: card.refused
        text: visible ? card.name.refusal : ""
        kind: FRLine.Quiet
    }
    FRLine {
        objectName: "note"
        // Once founded, the account's note is the done line's own sentence; it is said once.
        visible: card.given(card.name.note) && !(card.founded && card.name.note === card.unfinishedLine)
        text: visible ? card.name.note : ""
        kind: FRLine.Warn
    }
    FRLine {
        objectName: "working"
        visible: card.working
        text: card.offline ? card.name.offline : "Setting up PELK DRIVE…"
        kind: FRLine.Wait
    }
    FRLine {
        objectName: "founded"
        visible: card.founded
        text: card.unfinishedLine
        kind: FRLine.Done
    }

    keys: FRKeys {
        FRBusyKey {
            objectName: "busyKey"
            visible: card.working && !card.offline
            title: "Setting up"
        }
        FRKey {
            objectName: "primaryKey"
            visible: !(card.working && !card.offline)
            text: card.founded ? "Finish signing in" : FirstRunValues.setUpTitle(card.kind, card.name.name || "")
            enabled: !card.refused && !card.working
            onClicked: card.act.setUp()
        }
        quiet: [
            FRQuiet {
                objectName: "stopWaiting"
                visible: card.offline
                title: "Stop waiting"
                onRun: card.act.stopWaiting()
            }
        ]
    }
}
