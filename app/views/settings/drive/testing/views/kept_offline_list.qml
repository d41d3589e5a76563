import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// The kept-offline list in its card, 640 wide, in two columns: loading; a long list filtered down
// to two rows; a long list that scrolls, its folders' names long and right-to-left among them;
// and, in the second column, the empty list, the unavailable and failed sentences, two folders
// waiting for space, and the same at 420 (the narrowest window's column) with a removal answered.
// Draw at 1400x1500.
Rectangle {
    id: scene
    width: 1400
    height: 1500
    color: Environment.palette.bg
    readonly property real gb: 1000000000
    readonly property ScriptedDriveService scripted: ScriptedDriveService {}
    readonly property ScriptedDriveService answering: ScriptedDriveService {}
    ConfirmHost { id: confirmer }

    function many(n) {
        const names = ["Raw footage", "Edits", "raw stills of the second shooting day in the north studio", "Stills of the second shooting day in the north studio", "Sound",
                       "صور العائلة", "Colour grading", "Proxies", "Archive 2024", "Titles", "Music", "VFX plates",
                       "Interviews", "B-roll", "Drone", "Exports"]
        const out = []
        for (let i = 0; i < n; ++i)
            out.push({ id: "f-" + i, name: names[i % names.length], bytes: (i + 1) * 1.7 * gb })
        return out
    }
    function kept(fields) { return DriveSamples.drive({ kept: fields }).kept }

    Item {
        anchors.fill: parent
        ViewEnvironment.confirmHost: confirmer

        Column {
            x: 20
            y: 20
            spacing: 20
            SettingsCard {
                width: 640
                title: "Kept offline on this device"
                KeptOfflineList { Layout.fillWidth: true; state: scene.kept({ kind: "loading" }); drive: "d-1"; service: scene.scripted }
            }
            SettingsCard {
                width: 640
                title: "Kept offline on this device"
                KeptOfflineList {
                    Layout.fillWidth: true
                    state: scene.kept({ kind: "loaded", folders: scene.many(12) })
                    drive: "d-1"
                    service: scene.scripted
                    filter: "RAW"
                }
            }
            SettingsCard {
                width: 640
                title: "Kept offline on this device"
                KeptOfflineList { Layout.fillWidth: true; state: scene.kept({ kind: "loaded", folders: scene.many(15) }); drive: "d-1"; service: scene.scripted }
            }
        }
        Column {
            x: 700
            y: 20
            spacing: 20
            SettingsCard {
                width: 640
                title: "Kept offline on this device"
                KeptOfflineList { Layout.fillWidth: true; state: scene.kept({ kind: "loaded", folders: [] }); drive: "d-1"; service: scene.scripted }
            }
            SettingsCard {
                width: 640
                title: "Kept offline on this device"
                KeptOfflineList {
                    Layout.fillWidth: true
                    state: scene.kept({ kind: "unavailable", sentence: "2 GB is kept offline on this device. The list of what\u2019s kept offline arrives in a later version. Files shows it with the green badge." })
                    drive: "d-1"
                    service: scene.scripted
                }
            }
            SettingsCard {
                width: 640
                title: "Kept offline on this device"
                KeptOfflineList {
                    Layout.fillWidth: true
                    state: scene.kept({ kind: "failed", sentence: "The list of folders kept offline couldn\u2019t be read." })
                    drive: "d-1"
                    service: scene.scripted
                }
            }
            SettingsCard {
                width: 640
                title: "Kept offline on this device"
                KeptOfflineList {
                    Layout.fillWidth: true
                    state: scene.kept({ kind: "loaded", folders: [
                        { id: "a", name: "Raw footage", bytes: 48 * scene.gb, waitingForSpace: "Waiting for 12 GB of room on Home." },
                        { id: "b", name: "Edits", bytes: 3.2 * scene.gb } ] })
                    drive: "d-1"
                    service: scene.scripted
                }
            }
            SettingsCard {
                width: 420
                title: "Kept offline on this device"
                KeptOfflineList {
                    id: narrow
                    Layout.fillWidth: true
                    state: scene.kept({ kind: "loaded", folders: [
                        { id: "a", name: "صور العائلة في الصيف الماضي", bytes: 48 * scene.gb, waitingForSpace: "ينتظر مساحة على القرص." },
                        { id: "b", name: "Stills of the second shooting day in the north studio", bytes: 3.2 * scene.gb } ] })
                    drive: "d-1"
                    service: scene.answering
                    Component.onCompleted: {
                        scene.answering.script("removeKeptOffline", "notAvailableYet",
                            "Removing a folder from here arrives in a later version. In Files, right-click it and choose PELK DRIVE \u25B8 Make Online Only.")
                        model.remove("b")
                        confirmer.answer("verb")
                    }
                }
            }
        }
    }
}
