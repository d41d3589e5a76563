import QtQuick
import Pelk.Design
import Pelk.Account
import Pelk.Places
import Pelk.TrayScenes
import "../../../../../account/views/testing"

// The window's account place for people to look at, each at the width the window gives its place
// panel: waiting for approval with the code and the checking line, over the devices panel of a
// signed-out device; signed in as an admin with one computer waiting, with three waiting (one the
// person's own), and as a member with none waiting, each over the person's devices. Draw at
// 2352x3000.
Grid {
    id: pictures
    columns: 2

    component Place: Rectangle {
        id: shown
        property QtObject account
        property bool signedIn: true
        property bool admin: true
        property string scene: "mine"
        width: 1176
        height: place.contentHeight
        color: Environment.palette.bg
        DevicesScene { id: devicesScene; settle: true; scene: shown.scene }
        PlacesLive {
            id: live
            anchors.fill: parent
            places: QtObject {
                readonly property string place: "account"
                readonly property QtObject live: QtObject {
                    readonly property string page: "account"
                    function appeared() {}
                }
                readonly property QtObject account: shown.account
                readonly property QtObject devices: devicesScene.devices
                readonly property QtObject safeguards: devicesScene.safeguards
                readonly property bool signedIn: shown.signedIn
                readonly property bool admin: shown.admin
            }
        }
        readonly property Item place: live.children[3].item || dummy
        Item { id: dummy; property real contentHeight: 400 }
    }

    component Waiting: ListModel {
        ListElement {
            deviceId: "dev_a"; name: "Studio Laptop"; email: "bo@example.test"; own: false
            askLine: "Ask bo@example.test for the code on Studio Laptop. If nobody is setting up a device, decline it."
        }
    }
    component ThreeWaiting: ListModel {
        ListElement {
            deviceId: "dev_a"; name: "Studio Laptop"; email: "bo@example.test"; own: false
            askLine: "Ask bo@example.test for the code on Studio Laptop. If nobody is setting up a device, decline it."
        }
        ListElement {
            deviceId: "dev_b"; name: "Ana's Desktop"; email: "ana@example.test"; own: true
            askLine: "Ask ana@example.test for the code on Ana's Desktop. If nobody is setting up a device, decline it."
        }
        ListElement {
            deviceId: "dev_c"; name: "Edit Bay"; email: "cy@example.test"; own: false
            askLine: "Ask cy@example.test for the code on Edit Bay. If nobody is setting up a device, decline it."
        }
    }

    Place {
        signedIn: false
        admin: false
        scene: ""
        account: PreviewAccount {
            phase: AccountModel.Waiting
            checking: "PELK isn't answering just now. This device keeps checking."
            waitingCard: ({
                joining: "You're joining Studio Nord.",
                title: "Waiting for approval",
                why: "An owner or admin of Studio Nord needs to approve this device. That way nobody else can add a device to your organization.",
                how: "Send them this code. In PELK DRIVE on their device, open Account from their photo, type it under Add this device, and press Add device.",
                lost: "",
                footer: "This device signs in by itself as soon as it's approved.",
                showCode: true, deadEnd: false, code: "7K2 Q9D", spokenCode: "Code 7 K 2 Q 9 D"
            })
        }
    }
    Place { account: PreviewAccount { pendingDevices: Waiting {} } }
    Place {
        account: PreviewAccount {
            pendingDevices: ThreeWaiting {}
            shownResults: [{ id: "dev_d", text: "Render Node is added. 3 drives are on it now." }]
        }
    }
    Place { admin: false; account: PreviewAccount {} }
}
