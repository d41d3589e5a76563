import QtQuick
import Pelk.Tray
import "../../../../views/tray/testing/views"
import "Surfaces.js" as S

// The whole tray with an update on offer: the banner first among the alerts, above the ended
// sign-in, on the Drives tab. Render at 440x560.
MenuContent {
    content: PreviewContent {
        tab: "drives"
        canSignOut: true
        sessionEnded: true
        account: TrayValues.account({ name: "Ada Lovelace", email: "ada@example.org",
                                      workspaces: [{ id: "o1", name: "Studio North", email: "ada@example.org", role: "admin" }] })
        drives: [{ name: "Studio", colour: "pitch", state: "mounted", line: "Mounted" }]
        update: S.surface("available")
    }
}
