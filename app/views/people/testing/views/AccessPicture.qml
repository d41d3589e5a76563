import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.People
import Pelk.People.Testing
import Pelk.Settings
import "recorded/access.js" as Recorded

// A drive's Access tab on the pages pelk-access-drive recorded at the gateway stand-in
// (recorded/access.js), as `viewer` read them ("owner": Ines, the Owner; "member": Priya, a Member
// who manages the drive; "guest": Lena, a Guest), in `state_` (loaded, loading, unavailable,
// failed), `online` and `signedIn`, with the window's confirmation host over it. `act` shows the
// composer with the Guest Mateo picked and the team searched for "a" (compose), the change of
// Maximiliana's level that met a grant changed meanwhile, its card reopened with the conflict's
// note (change), or the role guide on its drive tab (guide) or its team tab (guideTeam). The
// access_*.qml pictures set them.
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
        pages: Recorded[root.viewer]
        now: Recorded.now
        driveName: Recorded.driveName
        sharedBy: Recorded.sharedBy
        state: root.state_
        online: root.online
        signedIn: root.signedIn
    }
    function found(item, name) {
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const inside = found(item.children[i], name)
            if (inside) return inside
        }
        return null
    }
    function perform() {
        const c = tab.controller
        if (root.act === "compose") { c.openComposer(); c.composer.pick("id_mateo"); c.composer.search = "a" }
        if (root.act === "change") {
            const change = Recorded[root.viewer].change
            c.pickLevel(change.person, change.level)
            c.saveChange()
            hosting.host.answer("verb")
        }
        if (root.act === "guide" || root.act === "guideTeam") c.showRoleGuide()
        if (root.act === "guideTeam") found(hosting, "roleGuideSheet").tab = "team"
    }
    Component.onCompleted: { scene.stand(); perform() }
}
