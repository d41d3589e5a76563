import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.People
import Pelk.People.Testing
import Pelk.Settings

// A drive's Access tab on the sample team, as `viewer` (owner, member, guest), `state_`
// (loaded, loading, unavailable, failed), `online` and `signedIn` say, with the window's
// confirmation host over it; `act` shows the change card (change), the composer
// with a Guest picked (compose) or the role guide (guide). The access_*.qml pictures set them.
Rectangle {
    id: root
    color: Environment.palette.bg
    property string viewer: "owner"
    property string state_: "loaded"
    property bool online: true
    property bool signedIn: true
    property string act: ""
    ConfirmHosting { id: hosting }
    Flickable {
        anchors.fill: parent
        contentHeight: tab.implicitHeight + 48
        DriveAccessTab {
            id: tab
            x: 24; y: 24
            width: root.width - 48
            host: hosting.host
        }
    }
    AccessScene {
        id: scene
        controller: tab.controller
        host: hosting.host
        viewer: root.viewer
        state: root.state_
        online: root.online
        signedIn: root.signedIn
    }
    function perform() {
        const c = tab.controller
        if (root.act === "change") c.pickLevel("id_sample_lena", "edit")
        if (root.act === "compose") { c.openComposer(); c.composer.pick("id_sample_lena"); c.composer.search = "a" }
        if (root.act === "guide") c.showRoleGuide()
    }
    Component.onCompleted: { scene.stand(); perform() }
}
