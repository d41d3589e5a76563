import QtQuick
import QtQuick.Layouts
import Pelk.Design

// The devices waiting for this person's approval, over the account model: the heading, the
// finished answers (by device id, none of a device still waiting), then "Checking…" until the
// list is first read, the empty-list sentence, or one row per waiting device in the list's order.
// `admin` (the signed-in role is owner or admin) picks the heading and the empty sentence. As it
// appears it asks the model to read the list again.
ColumnLayout {
    id: approvals
    property QtObject account
    property bool admin: false

    readonly property bool known: !!account && account.pendingKnown
    readonly property var palette_: Environment.palette
    readonly property font caption: Tokens.textStyle("caption")

    spacing: 8

    Component.onCompleted: if (account) account.refreshPending(false)

    Text {
        objectName: "heading"
        Layout.fillWidth: true
        Layout.topMargin: 4
        text: approvals.admin ? "Devices waiting for you" : "Your devices waiting to join"
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: approvals.palette_.ink
        font.family: Tokens.textStyle("subheadline").family
        font.pixelSize: Tokens.textStyle("subheadline").pixelSize
        font.weight: Font.Bold
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Repeater {
        objectName: "results"
        model: approvals.account ? approvals.account.shownResults : []
        ResultRow {
            required property var modelData
            Layout.fillWidth: true
            account: approvals.account
            deviceId: modelData.id
            text: modelData.text
        }
    }
    Text {
        objectName: "listLine"
        Layout.fillWidth: true
        visible: text !== ""
        text: !approvals.known ? "Checking for devices waiting for approval\u2026"
              : pending.count > 0 ? ""
              : approvals.admin ? "No devices are waiting for approval."
              : "No devices are waiting. To add another device, sign in on it and type the code it shows here."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: approvals.palette_.ink2
        font: approvals.caption
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Repeater {
        id: pending
        objectName: "pending"
        model: approvals.account ? approvals.account.pendingDevices : null
        PendingRow {
            required property int index
            Layout.fillWidth: true
            account: approvals.account
            divided: index > 0
        }
    }
}
