import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.Team
import Pelk.Team.Testing
import "recorded/access.js" as Recorded

// The People tab of the team place on the pages pelk-access-drive recorded at the gateway stand-in
// (the Access tab's recorded/access.js), as Ines, the Owner, read them, seen by `viewerAs` (empty:
// Ines), in `phase`, with `selected`'s card open and the window's confirmation host over it. The
// people_*.qml pictures set them.
Rectangle {
    id: root
    color: Environment.palette.bg
    property string phase: "ready"
    property string viewerAs: ""
    property string selected: ""
    property string outcome: ""
    property int keep: 0
    property string only: ""
    ConfirmHosting { id: hosting }
    Flickable {
        anchors.fill: parent
        contentHeight: tab.implicitHeight + 48
        TeamPeople {
            id: tab
            x: 24; y: 24
            width: root.width - 48
            host: hosting.host
        }
    }
    TeamScene {
        id: scene
        controller: tab.controller
        host: hosting.host
        pages: Recorded.owner
        now: Recorded.now
        phase: root.phase
        viewerAs: root.viewerAs
        selected: root.selected
        outcome: root.outcome
        keep: root.keep
        only: root.only
    }
    Component.onCompleted: scene.stand()
}
