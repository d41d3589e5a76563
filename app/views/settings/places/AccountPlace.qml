import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts
import Pelk.Design
import Pelk.Account
import Pelk.Tray

// The account place's page, over the window's places (a WindowPlaces): a settings page that scrolls,
// its column leading-aligned 8 in from the sides, 16 below the top, with 88 of room under its last
// row. With a session, the account's settings page (AccountSettingsPage, looked up by name), handed
// as its devices view the devices waiting for approval over the devices panel (the approvals'
// heading and empty line for someone who runs the organisation when the role is owner or admin);
// while that page is not part of the window, or without the places' live object, the devices view
// alone. Without a session, the sign-in
// panel (signing in, waiting for approval with its code, registering and founding) over the devices
// panel. The sign-in and approval views keep to a readable width, and the devices panel to the
// width its shelves are drawn for.
Flickable {
    id: page
    objectName: "accountPage"
    property QtObject places: null
    // The places' live object; the page reads the window's places for now.
    property QtObject live: null
    readonly property QtObject account: places ? places.account : null
    readonly property bool signedIn: !!places && places.signedIn

    contentWidth: width
    contentHeight: column.implicitHeight + 16 + 88
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    Basic.ScrollBar.vertical: Basic.ScrollBar { policy: Basic.ScrollBar.AsNeeded }

    ColumnLayout {
        id: column
        objectName: "accountColumn"
        x: 8
        y: 16
        width: page.width - 16
        spacing: 16

        Loader {
            objectName: "signInSlot"
            active: !page.signedIn && page.account !== null
            visible: active
            focus: active
            Layout.fillWidth: true
            Layout.maximumWidth: 560
            sourceComponent: AccountPanel { account: page.account }
        }
        NamedPage {
            id: settingsPage
            objectName: "accountSettingsSlot"
            name: page.signedIn && !!page.live && !!page.live.devicePages ? "AccountSettingsPage" : ""
            visible: !empty
            Layout.fillWidth: true
            places: page.places
            live: page.live
            devicesView: devicesView
        }
        Loader {
            objectName: "devicesViewSlot"
            active: settingsPage.empty
            visible: active
            Layout.fillWidth: true
            sourceComponent: devicesView
        }
    }

    Component {
        id: devicesView
        ColumnLayout {
            spacing: 16
            Loader {
                objectName: "approvalsSlot"
                active: page.signedIn && page.account !== null
                visible: active
                Layout.fillWidth: true
                Layout.maximumWidth: 560
                sourceComponent: DeviceApprovals {
                    account: page.account
                    admin: page.places.admin
                }
            }
            Loader {
                objectName: "devicesSlot"
                active: !!page.places && page.places.devices !== null
                visible: active
                Layout.fillWidth: true
                Layout.maximumWidth: 720
                sourceComponent: DevicesPanel {
                    devices: page.places.devices
                    safeguards: page.places.safeguards
                }
            }
        }
    }
}
