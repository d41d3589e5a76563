import QtQuick
import Pelk.Design
import Pelk.Tray

// The activity tab's section of files open on other devices over the empty answer's absence: a
// live row of a teammate, the same file's stale row folded into it, a row of the person's own
// other computer, a stale row, one with nobody named, and the notice that presence is unavailable.
// Render at 440x420, and with interactionShown=Hover for the "Ask" hint on the teammate's row.
Rectangle {
    width: 440
    height: 420
    color: Environment.palette.bg
    readonly property date now: new Date(2026, 2, 4, 15, 0)
    Column {
        x: 8
        y: 8
        width: 424
        TrayPresence {
            width: 424
            now: parent.parent.now
            answer: TrayValues.presence({
                rows: [
                    { drive: "Studio", fileID: 7, state: "stale", since: new Date(2026, 2, 4, 8, 0), person: "Bo Chen", device: "Bo's tower", path: "/Grade/Cut 04.prproj" },
                    { drive: "Studio", fileID: 7, state: "live", since: new Date(2026, 2, 4, 10, 5), person: "Ana Lima", device: "Ana's laptop", path: "/Grade/Cut 04.prproj" },
                    { drive: "Studio", fileID: 9, state: "live", mine: true, since: new Date(2026, 2, 3, 18, 40), person: "Mira Sol", device: "Studio computer", path: "/Edit/Reel.drp" },
                    { drive: "Archive", fileID: 3, state: "stale", since: new Date(2026, 1, 27, 11, 0), person: "kai@example.com", device: "", path: "/2025/Budget.xlsx" },
                    { drive: "Archive", fileID: 4, state: "live", since: new Date(2026, 2, 4, 14, 10), path: "/2025/a-very-long-name-of-a-spreadsheet-someone-keeps-open-for-the-accounts.xlsx" },
                ],
                unavailable: "Presence can't be checked right now."
            })
        }
    }
}
