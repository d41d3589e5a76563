import QtQuick
import Pelk.Design

// The wait for a member of the organisation to approve this computer: whom it joins, the account's
// title and why, the approval code when the copy shows it, what to do, the status line, and the
// lost and footer lines; then "Continue as" the held account, "Use my Recovery Kit" or "Check now"
// (none at a dead end), with "Use a different account" always under it. Escape cancels the join.
// `waiting` holds `copy` (title, why, how, lost, footer, showCode, deadEnd), `code`, `joining`,
// `line`, `continueAs` and `recoveryKit`; an absent text is undefined.
FRCard {
    id: card
    property var waiting: ({ copy: { title: "", why: "" } })
    property FRActions act: null
    readonly property var copy: waiting.copy || ({})
    readonly property bool codeShown: copy.showCode === true && given(waiting.code)
    readonly property int primaryKind: given(waiting.continueAs) ? 1 : waiting.recoveryKit === true ? 2
                                       : copy.deadEnd === true ? 0 : 3

    function given(v) { return v !== undefined && v !== null }

    escapeAction: function() { card.act.cancel() }

    Text {
        objectName: "joining"
        visible: card.given(card.waiting.joining)
        text: visible ? card.waiting.joining : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.family: Tokens.textStyle("callout").family
        font.pixelSize: Tokens.textStyle("callout").pixelSize
        font.weight: Font.Medium
        color: card.Environment.palette.ink3
    }
    FRHeading {
        title: card.copy.title || ""
        lead: card.copy.why || ""
    }
    Item {
        objectName: "codeBlock"
        visible: card.codeShown
        height: code.implicitHeight + 16
        FRCode {
            id: code
            objectName: "code"
            y: 8
            anchors.horizontalCenter: parent.horizontalCenter
            code: card.codeShown ? card.waiting.code : ""
        }
    }
    Text {
        objectName: "how"
        visible: card.given(card.copy.how)
        text: visible ? card.copy.how : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font: Tokens.textStyle("callout")
        color: card.Environment.palette.ink2
    }
    FRLine {
        objectName: "line"
        visible: card.given(card.waiting.line)
        text: visible ? card.waiting.line : ""
        kind: FRLine.Wait
    }
    FRLine {
        objectName: "lost"
        visible: card.given(card.copy.lost)
        text: visible ? card.copy.lost : ""
        kind: FRLine.Quiet
    }
    FRLine {
        objectName: "footer"
        visible: card.given(card.copy.footer)
        text: visible ? card.copy.footer : ""
        kind: FRLine.Quiet
    }

    keys: FRKeys {
        FRKey {
            objectName: "primaryKey"
            visible: card.primaryKind !== 0
            text: card.primaryKind === 1 ? "Continue as " + card.waiting.continueAs
                  : card.primaryKind === 2 ? "Use my Recovery Kit" : "Check now"
            onClicked: {
                if (card.primaryKind === 1) card.act.continueAs(card.waiting.continueAs)
                else if (card.primaryKind === 2) card.act.recoveryKit()
                else card.act.checkNow()
            }
        }
        quiet: [
            FRQuiet {
                objectName: "differentAccount"
                title: "Use a different account"
                onRun: card.act.differentAccount()
            }
        ]
    }
}
