import QtQuick
import Pelk.Design
import Pelk.Team
import Pelk.Team.Testing
import "recorded/access.js" as Recorded

// The invite sheet as the window hands it to Ines, the Owner of Tidewater Studio (`viewer` for
// another role), on the window's three drives, at the moment the Access tab's pages were read:
// `role` chosen, `picks` ({drive id: 0 none, 1 view, 2 edit}) and `term` set, `email` typed, and
// the answer `sent` (a refusal when `refused`). The invite_*.qml pictures set them.
Rectangle {
    id: root
    color: Environment.palette.bg
    property string viewer: "owner"
    property string role: "member"
    property var picks: ({})
    property int term: 90
    property string email: ""
    property string sent: ""
    property bool refused: false
    property string phase: "ready"
    InviteSheet {
        id: sheet
        x: 24; y: 24
        fields: ({
            org: "Tidewater Studio", viewer: root.viewer, email: "", role: "member", term: "quarter",
            phase: root.phase, sendable: root.viewer === "owner" ? ["member", "admin"] : ["member"],
            sent: root.sent, refused: root.refused, failure: "",
            drives: [{ id: "drive-harbour-films", name: "Harbour Films", image: "image://drivecolour/cobalt", colour: "cobalt", everyone: true },
                     { id: "drive-tide-tables", name: "Tide Tables", image: "", colour: "chalk", everyone: true },
                     { id: "drive-ledger", name: "Ledger", image: "image://drivecolour/chalk", colour: "chalk", everyone: true }]
        })
    }
    DriveArtSource {}
    Component.onCompleted: {
        sheet.controller.now = Recorded.now
        sheet.controller.email = root.email
        sheet.controller.role = root.role
        sheet.controller.term = root.term
        for (const id in root.picks) sheet.controller.pick(id, root.picks[id])
    }
}
