import QtQuick
import Pelk.Design
import Pelk.Tray
import Pelk.TrayScenes

// The support panel in the tray's column: idle with its opening note, with a collection running
// (its spinner, Collect and Hide file paths disabled), and with the note of a written archive
// while the agent reconnects.
Rectangle {
    width: 440
    height: column.implicitHeight + 32
    color: Environment.palette.bg
    SupportScene { id: idle; scene: "idle" }
    SupportScene { id: collecting; scene: "collecting" }
    SupportScene { id: noted; scene: "note" }
    SupportScene { id: reconnecting; scene: "reconnecting" }
    Column {
        id: column
        x: 8
        y: 16
        width: 424
        spacing: 28
        DiagnosticsPanel {
            width: 424
            diagnostics: idle.diagnostics; agent: idle.agent; transfers: idle.transfers; safeguards: idle.safeguards
        }
        DiagnosticsPanel {
            width: 424
            diagnostics: collecting.diagnostics; agent: collecting.agent; transfers: collecting.transfers
            safeguards: collecting.safeguards
        }
        DiagnosticsPanel {
            width: 424
            diagnostics: noted.diagnostics; agent: reconnecting.agent; transfers: noted.transfers; safeguards: noted.safeguards
        }
    }
}
