import QtQuick
import Pelk.Design
import "../.."

// The updater error notice's content: a refusal as it reads, a long description, and a
// right-to-left one. Render at 900x260.
Rectangle {
    width: 900
    height: 260
    color: Environment.palette.bg
    Row {
        x: 12
        y: 12
        spacing: 12
        UpdateErrorPanel { width: 280; informative: "the update feed's signature does not check out" }
        UpdateErrorPanel {
            width: 280
            informative: "the downloaded build does not check out: its signature does not check out (share/pelkDrive/a-very-long-folder-name-that-goes-on/and-on/notes.txt)"
        }
        UpdateErrorPanel { width: 280; informative: "لا يمكن قراءة موجز التحديث: انتهت المهلة" }
    }
}
