import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Account

// The device approval views for people to look at: an admin's list with a finished answer and two
// waiting devices (the second the person's own, without the line asking for its code); a member's
// empty list; the list before it is read; the list while the model works (every control of its
// rows disabled, the answer's Done not); a row with six wrong characters typed, one with the right
// code; and the session-ended line. Draw at 1000x700.
Grid {
    id: pictures
    x: 15
    y: 15
    columns: 2
    columnSpacing: 30
    rowSpacing: 30

    component Waiting: ListModel {
        ListElement {
            deviceId: "dev_a"; name: "Studio Laptop"; email: "bo@example.test"; own: false
            askLine: "Ask bo@example.test for the code on Studio Laptop. If nobody is setting up a device, decline it."
        }
        ListElement {
            deviceId: "dev_b"; name: "Ana's Desktop"; email: "ana@example.test"; own: true
            askLine: "Ask ana@example.test for the code on Ana's Desktop. If nobody is setting up a device, decline it."
        }
    }
    readonly property var answers: [{ id: "dev_c", text: "Edit Bay is added. 3 drives are on it now." }]

    DeviceApprovals {
        width: 460
        admin: true
        account: PreviewAccount {
            pendingDevices: Waiting {}
            shownResults: pictures.answers
        }
    }
    ColumnLayout {
        width: 460
        spacing: 30
        DeviceApprovals { Layout.fillWidth: true; account: PreviewAccount {} }
        DeviceApprovals { Layout.fillWidth: true; admin: true; account: PreviewAccount { pendingKnown: false } }
    }
    DeviceApprovals {
        width: 460
        admin: true
        account: PreviewAccount {
            working: true
            pendingDevices: Waiting {}
            shownResults: pictures.answers
        }
    }
    ColumnLayout {
        width: 460
        spacing: 30
        PendingRow {
            Layout.fillWidth: true
            account: PreviewAccount { pendingDevices: Waiting {} }
            deviceId: "dev_a"; name: "Studio Laptop"; email: "bo@example.test"; own: false
            askLine: "Ask bo@example.test for the code on Studio Laptop. If nobody is setting up a device, decline it."
            code: "7k2-q9x"
        }
        PendingRow {
            Layout.fillWidth: true
            account: PreviewAccount { pendingDevices: Waiting {} }
            deviceId: "dev_a"; name: "Studio Laptop"; email: "bo@example.test"; own: false
            askLine: "Ask bo@example.test for the code on Studio Laptop. If nobody is setting up a device, decline it."
            code: "7k2-q9d"
        }
        SessionEndedLine { Layout.fillWidth: true }
    }
}
