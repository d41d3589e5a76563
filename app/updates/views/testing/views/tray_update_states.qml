import QtQuick
import Pelk.Design
import Pelk.Tray
import "../../../../views/tray/testing/views"
import "Surfaces.js" as S

// The tray's frame with the update banner first in each of its states, side by side: on offer,
// armed, downloading at 42 % with time left, installing, and with nothing on offer (the banner
// takes no room: the tabs follow the header). Render at 2232x420.
Rectangle {
    width: 2232
    height: 420
    color: Environment.palette.bg
    Row {
        spacing: 8
        Repeater {
            model: [S.surface("available"), S.surface("waiting", { armed: true }),
                    S.surface("downloading", { hasFraction: true, fraction: 0.42, percent: 42, detail: "42%, about 3 min left" }),
                    S.surface("installing"), ({ kind: "none" })]
            delegate: Item {
                required property var modelData
                width: 440
                height: 420
                MenuContent {
                    width: 440
                    height: 420
                    content: PreviewContent {
                        tab: "drives"
                        account: TrayValues.account({ name: "Ada Lovelace", email: "ada@example.org",
                                                      workspaces: [{ id: "o1", name: "Studio North", email: "ada@example.org", role: "admin" }] })
                        drives: [{ name: "Studio", colour: "pitch", state: "mounted", line: "Mounted" }]
                        update: modelData
                    }
                }
            }
        }
    }
}
