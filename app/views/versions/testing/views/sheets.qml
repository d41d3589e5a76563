import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Versions
import Pelk.Versions.Testing
import "recorded/versions.js" as Recorded

// The versions sheet in each of its states, over versions the built daemon listed (recorded/,
// written by pelk-versions-drive): clip.mov saved three times, loaded and offline with an earlier
// version selected and the window's item kept offline; reel.mov saved nine times, its list scrolling with a restore out; a list being
// read; a list that failed; an unmounted drive; a folder; and clip.mov after its first take was
// made current, with the note that says so. Render at 1340x1440.
Rectangle {
    id: root
    width: 1340
    height: 1440
    color: Environment.palette.bg

    component Scripted: ScriptedVersions { now: Recorded.now }

    // The window's item for clip.mov, kept offline on this device: its card shows the residency.
    Scripted {
        id: clip
        listReply: Recorded.clip
        online: false
        item: MainWindowValues.item({ id: 4, name: "clip.mov", size: 3600000, badge: "pinned", residencyUnknown: false })
    }
    Scripted { id: reel; path: "/Film/reel.mov"; listReply: Recorded.reel }
    Scripted { id: reading; listReply: Recorded.clip }
    Scripted { id: failed; failure: "notConnected" }
    Scripted { id: unmounted; mounted: false; failure: "notConnected" }
    Scripted { id: folder; path: "/Film"; isFolder: true }
    Scripted { id: restored; listReply: Recorded.clip; restoreReply: Recorded.clipRestored }

    readonly property var all: [clip, reel, reading, failed, unmounted, folder, restored]
    // Drawn once every answer is in: the restore's note, then the list read after it.
    property int restoredUpdates: 0
    readonly property bool ready: restoredUpdates >= 2 && reel.controller !== null && reel.controller.act === "restoring"
                                  && clip.controller.phase === "loaded"
    Component.onCompleted: {
        for (const s of all) { s.make(); s.controller.load() }
        for (const s of [clip, reel, failed, unmounted, folder, restored]) s.answer()
    }
    // The first take restored as the daemon answered it, then the list as it read after.
    Connections {
        target: restored.controller
        function onModelChanged() {
            const c = restored.controller
            if (c.act === "restored") root.restoredUpdates++
            if (c.phase === "loaded" && c.act === "idle") {
                c.restoreVersion(c.earlier.idAt(c.earlier.count - 1))
                restored.listReply = Recorded.clipAfter
                restored.answer()
            }
        }
    }
    Connections {
        target: restored
        function onWaitingChanged() {
            if (restored.controller.act === "restored" && restored.waiting > 0) restored.answer()
        }
    }
    // Once the lists are in: a selection in one, a restore out in the other.
    Connections {
        target: reel.controller
        function onModelChanged() {
            if (reel.controller.phase === "loaded" && reel.controller.act === "idle") {
                reel.controller.restoreVersion(reelSheet.firstId())
            }
        }
    }

    Column {
        x: 20
        y: 20
        spacing: 20
        VersionsSheet {
            id: clipSheet
            controller: clip.controller
            Connections {
                target: clip.controller
                function onModelChanged() {
                    if (clip.controller.phase === "loaded" && clipSheet.selected === "") clipSheet.selected = clipSheet.lastId()
                }
            }
            function lastId() {
                return clip.controller.earlier.idAt(clip.controller.earlier.count - 1)
            }
        }
        VersionsSheet { controller: reading.controller }
        VersionsSheet { controller: failed.controller }
        VersionsSheet { controller: folder.controller }
        // Drawn at rest: the card's settle on the new current version is a motion, not a state.
        VersionsSheet { controller: restored.controller; Environment.settleShown: Environment.Rest }
    }
    Column {
        x: 680
        y: 20
        spacing: 20
        VersionsSheet {
            id: reelSheet
            controller: reel.controller
            function firstId() {
                return reel.controller.earlier.idAt(1)
            }
        }
        VersionsSheet { controller: unmounted.controller }
    }
}
