import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings

// A level change waiting to be saved (`change`: before, after, why, note, verb, destructive,
// aftermath): the header, the conflict note, Before → After, why and what follows, the sign-in
// line while signed out, then Cancel (also Escape) and the verb, which reads "Saving…" and is
// disabled while `saving` or signed out.
Rectangle {
    id: card
    property var change: ({})
    property bool saving: false
    property bool signedIn: true
    property var cancel: function() {}
    property var save: function() {}
    readonly property var palette_: Environment.palette
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: palette_.quietFill
    border.width: 1
    border.color: palette_.edgeStrong
    Keys.onEscapePressed: card.cancel()

    component Column_: Rectangle {
        id: col
        property string label
        property string line
        property bool highlighted: false
        Layout.fillWidth: true
        implicitHeight: inner.implicitHeight + 24
        radius: 10
        color: highlighted ? card.palette_.quietFillStrong : "transparent"
        border.width: 1
        border.color: card.palette_.edge
        ColumnLayout {
            id: inner
            x: 12; y: 12
            width: col.width - 24
            spacing: 4
            SectionLabel { text: col.label }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: col.line
                font.family: Tokens.textStyle("body").family
                font.pixelSize: Tokens.textStyle("body").pixelSize
                font.weight: col.highlighted ? Font.Medium : Font.Normal
                color: col.highlighted ? card.palette_.ink : card.palette_.ink2
            }
        }
    }

    ColumnLayout {
        id: column
        x: 16; y: 16
        width: card.width - 32
        spacing: 16
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Symbol { name: "arrow.triangle.swap"; color: card.palette_.ink2 }
            Text {
                textFormat: Text.PlainText
                text: "Change waiting to save"
                font.family: Tokens.textStyle("callout").family
                font.pixelSize: Tokens.textStyle("callout").pixelSize
                font.weight: Font.DemiBold
                color: card.palette_.ink2
            }
            Item { Layout.fillWidth: true }
            Text { textFormat: Text.PlainText; text: "Nothing changes until you save."; font: Tokens.textStyle("caption"); color: card.palette_.ink3 }
        }
        NoticeLine {
            objectName: "changeNote"
            visible: !!card.change.note
            Layout.fillWidth: true
            text: card.change.note || ""
            tone: "warning"
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Column_ { label: "Before"; line: card.change.before || "" }
            Symbol { name: "arrow.right"; font: Tokens.textStyle("title3"); color: card.palette_.ink2; Accessible.ignored: true }
            Column_ { label: "After"; line: card.change.after || ""; highlighted: true }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text { textFormat: Text.PlainText; Layout.fillWidth: true; wrapMode: Text.Wrap; text: card.change.why || ""; font: Tokens.textStyle("callout"); color: card.palette_.ink2 }
            Text {
                textFormat: Text.PlainText
                visible: !!card.change.aftermath
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: card.change.aftermath || ""
                font: Tokens.textStyle("callout")
                color: card.palette_.ink3
            }
        }
        NoticeLine {
            visible: !card.signedIn
            Layout.fillWidth: true
            text: "Sign in again to save. Your choice is kept."
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            KeyButton { objectName: "cancelChange"; text: "Cancel"; onClicked: card.cancel() }
            KeyButton {
                objectName: "saveChange"
                visible: !card.change.destructive
                prominent: true
                text: card.saving ? "Saving\u2026" : (card.change.verb || "")
                enabled: !card.saving && card.signedIn
                onClicked: card.save()
            }
            DangerKeyButton {
                visible: !!card.change.destructive
                text: card.saving ? "Saving\u2026" : (card.change.verb || "")
                enabled: !card.saving && card.signedIn
                onClicked: card.save()
            }
        }
    }
}
