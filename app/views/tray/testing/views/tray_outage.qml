import QtQuick
import Pelk.Tray

// The whole tray signed in during a gateway outage: the drive's line under a cloud, and the
// activity tab saying that the saves waiting for the team are kept on this computer.
MenuContent {
    content: PreviewContent {
        canSignOut: true
        account: TrayValues.account({ name: "Ada Lovelace", email: "ada@example.org", offline: true,
                                      workspaces: [{ id: "o1", name: "Studio North", email: "ada@example.org", role: "member" }] })
        reachAlert: "Can't reach the cloud for 2 minutes. Files on this device still open; check your network connection."
        waitingLine: "7 saves are kept on this computer and reach the team once the connection is back."
        waitingOutage: true
    }
}
