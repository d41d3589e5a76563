import QtQuick
import Pelk.Tray

// The whole tray signed in while a drive cannot reach the cloud: the Offline tag and no status in
// the header, the first unreachable drive's line under a cloud, the disk-room banner and the
// Recovery Kit's callout, over the activity tab.
MenuContent {
    content: PreviewContent {
        canSignOut: true
        account: TrayValues.account({ name: "Ada Lovelace", email: "ada@example.org", offline: true,
                                      workspaces: [{ id: "o1", name: "Studio North", email: "ada@example.org", role: "member" }] })
        reachAlert: "Can't reach the cloud for 2 minutes. Files on this device still open; check your network connection."
        roomMessage: "Data has 1.2 GB free. PELK DRIVE pauses saves at 1.0 GB."
        recovery: "callout"
        closedDrives: 2
    }
}
