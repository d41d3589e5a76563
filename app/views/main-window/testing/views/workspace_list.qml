import QtQuick
import Pelk.Design
import Pelk.MainWindow

// The workspace list on the glass the shell draws behind it, for people to look at: signed in as
// the account's stand-in session (Ana, owner of Acme: the Team and Invite rows), as a member (no
// Team rows), and signed out. Render at 1160x420.
Rectangle {
    id: root
    width: 1160
    height: 420
    color: Environment.palette.bg

    component Panel: FluidGlass {
        id: panel
        property alias workspace: list.workspace
        radius: 12
        width: list.implicitWidth
        height: list.implicitHeight
        WorkspaceList { id: list }
    }

    Row {
        x: 24
        y: 24
        spacing: 24
        Panel { workspace: ({ id: "org-acme", name: "Acme", email: "ana@example.test", role: "owner" }) }
        Panel { workspace: ({ id: "org-acme", name: "Acme", email: "ana@example.test", role: "member" }) }
        Panel { workspace: null }
    }
}
