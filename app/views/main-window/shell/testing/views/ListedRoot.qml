import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Testing
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing
import Pelk.Tray
import "listed/listed.js" as Listed
import "listed/moving.js" as Moving

// The whole window's root over the listed drive (listed/, written by pelk-listed-drive), through
// a stand-in of the root view with its members: the page in `phase` ("loaded", "loading",
// "failed", "noDrive"), its top folder or its subfolder Selects (`selects`) drawn as `layout`
// ("list", "mosaic" or "columns"), the drive `unmounted` (and `mounting`), an `empty` drive
// root, or the first run (`firstRun`); an `overlay` open ("workspaces", "transfers") over the
// drive's transfers under way; a place (`route`) with what its
// panel shows (`places`, a ListedPlaces); a `sheet` over it all: "versions" of the drive's file
// `versionsOf`, listed by a scripted daemon as `versionsReply` at `versionsNow`, or "share",
// "invite", "transfer" (the window's sheets over a scripted window); the window's `alerts` (a StandInAlerts, or
// none).
MainWindowRoot {
    id: picture
    width: 1280
    height: 800
    property string phase: "loaded"
    property string layout: "list"
    // The listed drive not mounted: the page heads with the unmounted bar.
    property bool unmounted: false
    // A mount of it under way: the bar's spinner and the drive's line.
    property bool mounting: false
    property bool selects: false
    property bool empty: false
    property bool firstRun: false
    property string overlay: ""
    property string route: ""
    property QtObject places: null
    property string sheet: ""
    property string versionsOf: ""
    property string versionsReply: ""
    property double versionsNow: 0
    readonly property QtObject sheets: scripted.sheets
    property QtObject alerts: null

    readonly property var drive: ({ id: "listed", name: Listed.drive.name, colour: "cobalt", mounted: !unmounted,
                                    working: mounting, image: "qrc:/DriveColors/cobalt.png",
                                    line: mounting ? "Mounting\u2026" : unmounted ? "Not mounted" : Listed.drive.line })
    readonly property var fields: empty ? [] : (selects ? Listed.selects.items : Listed.items)
    readonly property var posterFiles: selects ? Listed.selects.posters : Listed.posters

    StandInPreviews {
        id: posters
        files: {
            const files = {}
            for (const f of picture.fields) {
                const poster = picture.posterFiles[String(f.id)]
                if (poster) files[f.name] = Qt.resolvedUrl("listed/" + poster)
            }
            return files
        }
    }
    RecordingShellActions { id: recorder }
    ScriptedSheets {
        id: scripted
        drives: [{ id: "listed", name: Listed.drive.name, socketName: "drive-listed.sock", mountPath: "/Volumes/pelk/listed" }]
        org: "Atlas"
        role: "owner"
    }
    // The versions sheet's list is answered as soon as it is asked.
    Connections {
        target: scripted.daemon
        function onWaitingChanged() { if (scripted.daemon.waiting > 0) scripted.daemon.answer() }
    }
    Component.onCompleted: {
        scripted.daemon.listReply = picture.versionsReply
        scripted.daemon.now = picture.versionsNow
        if (picture.sheet === "versions") scripted.showVersions(Listed.drive.name, "listed", picture.versionsOf, false)
        else if (picture.sheet === "share") scripted.showShare(Listed.drive.name, Listed.drive.name + ", " + Listed.drive.line)
        else if (picture.sheet === "invite") scripted.showInvite()
        else if (picture.sheet === "transfer") scripted.showTransfer()
    }

    view: QtObject {
        readonly property bool showsFirstRun: picture.firstRun
        readonly property QtObject previews: posters
        readonly property QtObject player: null
        readonly property QtObject alerts: picture.alerts
        readonly property MainWindowShell shell: MainWindowShell {
            state: MainWindowState { overlay: picture.overlay; route: picture.route }
            actions: recorder.make(true)
            page: ({ drive: picture.drive, trail: picture.selects ? [{ id: Listed.selects.id, name: "Selects" }] : [],
                     phase: picture.phase, items: picture.fields.map(f => MainWindowValues.item(f)),
                     sentence: picture.phase === "noDrive" ? "No drives yet. Ask the owner of your workspace to add you to one."
                             : picture.phase === "failed" ? "PELK DRIVE couldn’t list this folder. Try again in a moment." : "",
                     picked: picture.layout === "mosaic" || picture.layout === "columns" ? picture.layout : "list" })
            drives: [picture.drive, { id: "archive", name: "Archive", colour: "forest", mounted: false, line: "Not mounted" }]
            workspace: ({ id: "w1", name: "Atlas", email: "ana@atlas.example", role: "owner" })
            accountName: "Ana Ruiz"
            transfers: Moving.rows.map(fields => TrayValues.transfer(fields))
        }
        function appeared() {}
        function disappeared() {}
        readonly property QtObject places: picture.places
        readonly property QtObject sheets: scripted.sheets
        function firstRunSignIn() {}
        readonly property string chooseCopyTitle: ""
        signal chooseCopyAsked()
        signal chooseCopyFolderAsked()
        function copyChosen(urls) {}
        function chooseCopyCancelled() {}
    }
}
