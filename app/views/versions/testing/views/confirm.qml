import QtQuick
import Pelk.Design
import Pelk.Settings
import Pelk.Versions
import Pelk.Versions.Testing
import "recorded/versions.js" as Recorded

// The restore's confirmation over the sheet of clip.mov (recorded/, from the built daemon): the
// oldest take picked and Restore pressed, the window's confirmation host asking. Render at 900x720.
Rectangle {
    id: root
    width: 900
    height: 720
    color: Environment.palette.bg
    readonly property bool ready: hosting.host.confirm !== null

    ScriptedVersions { id: clip; now: Recorded.now; listReply: Recorded.clip }
    Component.onCompleted: {
        clip.make()
        clip.controller.load()
        clip.answer()
    }
    Connections {
        target: clip.controller
        function onModelChanged() {
            if (clip.controller.phase !== "loaded" || hosting.host.confirm !== null) return
            sheet.selected = clip.controller.earlier.idAt(clip.controller.earlier.count - 1)
            sheet.confirmAndRestore(sheet.selected)
        }
    }

    VersionsSheet {
        id: sheet
        x: 130
        y: 40
        controller: clip.controller
        confirmHost: hosting.host
    }
    ConfirmHosting { id: hosting }
}
