import QtQuick
import Pelk.Design
import Pelk.Tray

// The tray's header for each kind of account line, one under another: one workspace with its
// role, all workspaces and offline, a status, and a workspace name too long for the line.
Rectangle {
    width: 440
    height: column.implicitHeight
    color: Environment.palette.bg
    Column {
        id: column
        width: 440
        TrayHeader {
            width: 440
            account: TrayValues.account({ name: "Ada Lovelace", workspaces: [{ id: "o1", name: "Studio North", email: "", role: "admin" }] })
        }
        TrayRule { width: 440 }
        TrayHeader {
            width: 440
            account: TrayValues.account({ name: "Grace Hopper", offline: true,
                                          workspaces: [{ id: "o1", name: "Studio North", email: "", role: "admin" },
                                                       { id: "o2", name: "Archive", email: "", role: "member" }] })
        }
        TrayRule { width: 440 }
        TrayHeader {
            width: 440
            account: TrayValues.account({ name: "Alan Turing", status: "Not signed in" })
        }
        TrayRule { width: 440 }
        TrayHeader {
            width: 440
            account: TrayValues.account({ name: "Katherine Johnson", offline: true,
                                          workspaces: [{ id: "o1", name: "The workspace of the flight research division", email: "", role: "member" }] })
        }
    }
}
