import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Relocation
import Pelk.Tray

// The support panel: "Support", then a row of "Collect diagnostics" (with a small spinner while a
// collection runs), Reconnect and, at the trailing edge, "Hide file paths"; under it the model's
// note, wrapping. Reconnect asks through the safeguards when saves are still owed, else shows its
// own alert first ("Reconnect PELK DRIVE?", the restart's explanation worked out as it opens).
// While the agent reconnects the button reads "Reconnecting…" and is disabled.
ColumnLayout {
    id: panel
    required property var diagnostics
    required property var agent
    required property var transfers
    required property var safeguards
    // The alert is showing; the place that shows the panel starts it false.
    property bool askingReconnect: false
    readonly property bool working: diagnostics ? diagnostics.working : false
    readonly property bool reconnecting: agent ? agent.reconnecting : false
    readonly property alias reconnectFlow: flow
    // The alert's window while it shows, else null.
    readonly property alias reconnectAlert: alertMaker.object

    spacing: 12

    SupportReconnect {
        id: flow
        agent: panel.agent
        transfers: panel.transfers
        safeguards: panel.safeguards
    }

    function requestReconnect() { flow.requestReconnect() }
    function pressReconnect() {
        if (flow.owesBytes())
            requestReconnect()
        else
            askingReconnect = true
    }

    Text {
        objectName: "title"
        text: "Support"
        textFormat: Text.PlainText
        font: Tokens.textStyle("headline")
        color: panel.Environment.palette.ink
    }
    RowLayout {
        objectName: "buttons"
        Layout.fillWidth: true
        KeyButton {
            objectName: "collect"
            Layout.alignment: Qt.AlignVCenter
            text: "Collect diagnostics"
            enabled: !panel.working
            onClicked: panel.diagnostics.collectPressed(panel.safeguards)
        }
        Spinner {
            objectName: "spinner"
            Layout.alignment: Qt.AlignVCenter
            visible: panel.working
        }
        KeyButton {
            objectName: "reconnect"
            Layout.alignment: Qt.AlignVCenter
            text: panel.reconnecting ? "Reconnecting…" : "Reconnect"
            enabled: !panel.reconnecting
            onClicked: panel.pressReconnect()
        }
        Item { Layout.fillWidth: true }
        TrayCheckBox {
            objectName: "hidePaths"
            Layout.alignment: Qt.AlignVCenter
            text: "Hide file paths"
            checked: panel.diagnostics ? panel.diagnostics.hidePaths : false
            enabled: !panel.working
            onToggled: panel.diagnostics.hidePaths = checked
        }
    }
    Text {
        objectName: "note"
        Layout.fillWidth: true
        text: panel.diagnostics ? panel.diagnostics.note : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Tokens.textStyle("caption")
        color: panel.Environment.palette.ink2
    }

    Instantiator {
        id: alertMaker
        active: panel.askingReconnect
        delegate: AlertWindow {
            objectName: "reconnectAlert"
            alert: ({
                title: "Reconnect PELK DRIVE?",
                message: flow.alertMessage(),
                buttons: ["Reconnect", "Cancel"],
                // Clearing askingReconnect destroys this window, so the request goes first.
                press: function (button) {
                    if (button === 0)
                        panel.requestReconnect()
                    panel.askingReconnect = false
                }
            })
        }
    }
}
