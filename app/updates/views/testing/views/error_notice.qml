import QtQuick
import Pelk.Design
import "../.."

// The updater error notice's content: a refusal as it reads, a long description, a right-to-left
// one; a description with a suggestion under it; and the panel narrow. Render at 900x480.
Rectangle {
    width: 900
    height: 480
    color: Environment.palette.bg
    Grid {
        x: 12
        y: 12
        columns: 3
        spacing: 12
        UpdateErrorPanel { width: 280; informative: "update refused: invalid signature (E3001)" }
        UpdateErrorPanel {
            width: 280
            informative: "update check failed: the downloaded build does not check out: its signature does not check out (share/pelkDrive/a-very-long-folder-name-that-goes-on/and-on/notes.txt) (E2001)"
        }
        UpdateErrorPanel { width: 280; informative: "لا يمكن قراءة موجز التحديث: انتهت المهلة" }
        UpdateErrorPanel {
            width: 280
            message: "The update feed could not be read."
            informative: "Check the connection and try again."
        }
        UpdateErrorPanel { width: 200; informative: "update refused: not newer than the installed version (E4006)" }
    }
}
