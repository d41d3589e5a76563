import QtQuick
import Pelk.Design
import Pelk.Settings
import Pelk.Team
import Pelk.Team.Testing

// The team place's page on an organization tab (`tab`), as `role` sees it, stood on a canned
// service (`kind` "canned": the sample organization; "live": shaped like the live service, with
// its coming-soon features) whose load answers, never answers ("loading") or fails ("failed"),
// online or not, under the window's confirmation host. The org_*.qml pictures set them.
Rectangle {
    id: root
    color: Environment.palette.bg
    property string tab: "general"
    property string role: "owner"
    property string kind: "live"
    property string load: "loaded"
    property bool online: true
    property string orgName: "Tidewater Studio"
    property int guestDevices: 3
    ConfirmHosting { id: hosting }
    OrgScene {
        id: scene
        kind: root.kind
        load: root.load
        role: root.role
        online: root.online
        orgName: root.orgName
        guestDevices: root.guestDevices
        teamTab: root.tab
    }
    TeamPage {
        x: 24; y: 24
        width: root.width - 48
        height: root.height - 48
        places: scene
        live: scene
    }
}
