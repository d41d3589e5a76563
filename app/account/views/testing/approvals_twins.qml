import QtQuick
import Pelk.Design
import Pelk.Account

// Two computers of the person's, both "vm", waiting for approval: their rows read the same, so the
// code read off either computer goes in either row. The first row holds the second's code (its
// Add device enabled, no wrong-code line); below them the pair again with a code of neither.
// Draw at 500x620.
Item {
    id: root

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

    Column {
        x: 15
        y: 15
        spacing: 30
        DeviceApprovals {
            id: typed
            width: 460
            admin: true
            account: PreviewAccount { pendingDevices: Twins {} }
            Component.onCompleted: Qt.callLater(() => { root.rowOf(typed, 0).code = "7k2-q9d" })
        }
        DeviceApprovals {
            id: wrong
            width: 460
            admin: true
            account: PreviewAccount { pendingDevices: Twins {} }
            Component.onCompleted: Qt.callLater(() => { root.rowOf(wrong, 1).code = "7k2-q9x" })
        }
    }
}
