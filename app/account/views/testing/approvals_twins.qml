import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Account

// Two computers of the person's, both "vm", waiting for approval: their rows read the same, so the
// code read off either computer goes in either row. The first row holds the second's code (its
// Add device enabled, no wrong-code line); below them the pair again with a code of neither.
// Draw at 520x820.
ColumnLayout {
    id: root
    x: 15
    y: 15
    width: 460
    spacing: 30

    component Twins: ListModel {
        ListElement {
            deviceId: "dev_1"; name: "vm"; email: "you@pelkdrive.test"; own: true
            askLine: "Ask you@pelkdrive.test for the code on vm. If nobody is setting up a device, decline it."
        }
        ListElement {
            deviceId: "dev_2"; name: "vm"; email: "you@pelkdrive.test"; own: true
            askLine: "Ask you@pelkdrive.test for the code on vm. If nobody is setting up a device, decline it."
        }
    }

    // The rows of a list, once it has made them.
    function rowOf(list, index) {
        for (let i = 0; i < list.children.length; ++i)
            if (list.children[i].objectName === "pending") return list.children[i].itemAt(index)
        return null
    }

    DeviceApprovals {
        id: typed
        Layout.fillWidth: true
        admin: true
        account: PreviewAccount { pendingDevices: Twins {} }
        Component.onCompleted: Qt.callLater(() => { root.rowOf(typed, 0).code = "7k2-q9d" })
    }
    DeviceApprovals {
        id: wrong
        Layout.fillWidth: true
        admin: true
        account: PreviewAccount { pendingDevices: Twins {} }
        Component.onCompleted: Qt.callLater(() => { root.rowOf(wrong, 1).code = "7k2-q9x" })
    }
}
