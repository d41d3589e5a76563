import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Testing
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing
import Pelk.Mosaic
import Pelk.Tray
import "listed/listed.js" as Listed
import "listed/moving.js" as Moving

// The shell over the listed drive (listed/, written by pelk-listed-drive): its top folder as a
// list, or its subfolder Selects as a mosaic (`selects`), optionally scrolled down with the islands
// hidden (`scrolled`), an item selected by name (`selected`), the inspector wanted and the player
// up; the transfers the drive has under way (`moving`), an overlay open (`overlay`), a place shown
// (`route`) and a stand-in sheet over the window (`sheetUp`), drawn by the shell's own overlay
// layer and scrim. The folder content stands in for the window's folder states: the list inset as
// the folder's column insets and the mosaic from the content's leading inset, both moved up when
// scrolled. The title row is the window's own. With a fresh listing the player plays the drive's
// clip; otherwise it shows its card. With `states` the window's own FolderContent fills the
// folder slot instead, over the listed page in the view `picked`, or over `pageFields` when given
// (a page of its own: no drive, a failure, an empty root). With `live` the top folder's items are
// the ones decorated with an upload from Ana's studio and a download here under way. With
// `offline` the browser is offline; with `cloudOnly` the top folder shows only its files whose
// bytes are all in the cloud. The drives that are not mounted are drawn with the tray's ghost
// art, and the previews know the shapes the drive's files were probed to.
Shell {
    id: view
    width: 1280
    height: 800
    property bool selects: false
    property bool scrolled: false
    property string selected: ""
    property bool wantsInspector: false
    property bool playing: false
    // The overlay open over the window ("driveMenu", ...) and the place shown ("" for the folder).
    property string overlay: ""
    property string route: ""
    property bool moving: false
    property bool sheetUp: false
    property bool states: false
    property bool live: false
    property bool offline: false
    property bool cloudOnly: false
    property string picked: selects ? "" : "list"
    property var pageFields: undefined
    property var driveList: [view.drive, { id: "archive", name: "Archive", colour: "forest", mounted: false, line: "Not mounted" }]

    readonly property var drive: ({ id: "listed", name: Listed.drive.name, colour: "cobalt", mounted: true,
                                    image: "qrc:/DriveColors/cobalt.png", line: Listed.drive.line })
    // Scrolled, Selects is listed four times over (each copy its own ids), so there is a wall to
    // scroll down.
    readonly property int copies: selects && scrolled ? 4 : 1
    readonly property var fields: {
        const once = selects ? Listed.selects.items : live ? Listed.live : Listed.items
        const all = []
        for (let k = 0; k < copies; ++k) for (const f of once) all.push(Object.assign({}, f, { id: f.id + 1000 * k }))
        return view.cloudOnly ? all.filter(f => !f.isFolder && f.badge === "cloud") : all
    }
    readonly property var shapes: {
        const all = {}
        for (let k = 0; k < copies; ++k) {
            for (const id in Listed.selects.shapes) all[String(Number(id) + 1000 * k)] = Listed.selects.shapes[id]
        }
        return all
    }
    readonly property var items: fields.map(f => MainWindowValues.item(f))
    readonly property var posterFiles: selects ? Listed.selects.posters : Listed.posters
    readonly property var workspace: ({ id: "w1", name: "Atlas", email: "ana@atlas.example", role: "owner" })
    function idOf(name) { return view.fields.filter(f => f.name === name)[0].id }
    readonly property var clip: {
        const found = view.fields.filter(f => f.name === view.selected)[0]
        return view.playing && found && Listed.clips !== undefined ? Listed.clips[String(found.id)] : undefined
    }

    property RecordingShellActions recorder: RecordingShellActions {}
    StandInPreviews {
        id: posters
        shapes: {
            const byName = {}
            const probed = view.selects ? view.shapes : Listed.shapes
            for (const f of view.fields) if (probed[String(f.id)]) byName[f.name] = probed[String(f.id)]
            return byName
        }
        files: {
            const files = {}
            for (const f of view.fields) {
                const poster = view.posterFiles[String(f.id % 1000)]
                if (poster) files[f.name] = Qt.resolvedUrl("listed/" + poster)
            }
            return files
        }
    }
    previews: posters
    readonly property Item cinemaPage: findCinema(view)
    function findCinema(item) {
        if (!item) return null
        if (item.objectName === "cinema") return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findCinema(item.children[i])
            if (found) return found
        }
        return null
    }
    readonly property bool ready: view.clip === undefined || stillClip.ready
    StillClip {
        id: stillClip
        clip: view.clip !== undefined ? Qt.resolvedUrl("listed/" + view.clip) : ""
        page: view.cinemaPage
        window: view.Window.window
    }
    player: view.clip !== undefined ? stillClip.player : null

    wall: RecordingWall { hidden: view.scrolled }
    shell: MainWindowShell {
        state: MainWindowState {
            inspector: view.wantsInspector
            cinema: view.playing
            overlay: view.overlay
            route: view.route
            selection: view.selected !== "" ? view.idOf(view.selected) : undefined
        }
        actions: view.recorder.make(true)
        page: view.pageFields !== undefined ? view.pageFields
            : ({ drive: view.drive, trail: view.selects ? [{ id: Listed.selects.id, name: "Selects" }] : [], phase: "loaded",
                 items: view.items, picked: view.picked, shapes: view.selects ? view.shapes : Listed.shapes, summaries: Listed.summaries })
        drives: view.driveList
        driveGhost: ({ dark: "qrc:/pelk-tray/DriveUnmountedDark.svg", light: "qrc:/pelk-tray/DriveUnmountedLight.svg" })
        browserOffline: view.offline
        workspace: view.workspace
        accountName: "Ana Ruiz"
        trashCount: 2
        transfers: view.moving ? Moving.rows.map(fields => TrayValues.transfer(fields)) : []
    }

    overlays: Component { OverlayLayer { shellView: view } }
    sheet: view.sheetUp ? standInSheet : null
    Component {
        id: standInSheet
        SheetScrim {
            shellView: view
            content: Component {
                Column {
                    padding: 24
                    spacing: 8
                    Text {
                        text: "A sheet"
                        font: Tokens.textStyle("title2")
                        color: Environment.palette.ink
                    }
                    Text {
                        width: 360
                        wrapMode: Text.WordWrap
                        text: "What the window shows over everything, on the glass, with the scrim behind."
                        font: Tokens.textStyle("body")
                        color: Environment.palette.ink2
                    }
                }
            }
        }
    }

    titleRow: Component { TitleRow { shell: view.shell } }

    folder: view.states ? folderContent : standIn
    Component {
        id: folderContent
        FolderContent { shell: view; defaultsPath: "/nonexistent/defaults.json" }
    }

    // The folder scrolled down by 420 (when `scrolled`): an item moved up rather than a scroll
    // view, since the pictures have no wall scroll watching one.
    Component {
        id: standIn
        Item {
            id: folderArea
            // The folder's usable width: the window less the inspector's room.
            readonly property real usable: view.width - (view.trailingInset - 16)
            width: usable
            height: view.height
            clip: true
            Item {
                id: content
                y: (view.selects ? 80 : 96) - (view.scrolled ? 420 : 0)
                width: folderArea.width
                height: view.selects ? mosaic.height : list.height
                Marquee {
                    id: mosaic
                    visible: view.selects
                    x: view.contentLeading
                    // As the folder content lays it out: clear of the scroll bar, settled at the rail's room.
                    width: folderArea.usable - view.contentLeading - 18
                    expectedWidth: width
                    rest: folderArea.usable - 104 - 18
                    items: view.selects ? view.items : []
                    shapes: view.shapes
                    tint: view.shell.driveTint
                    selection: view.shell.state.selection
                }
                ItemList {
                    id: list
                    visible: !view.selects
                    x: view.contentLeading + 8
                    width: folderArea.usable - view.contentLeading - 8 - 24
                    items: view.selects ? [] : view.items
                    tint: view.shell.driveTint
                    selection: view.shell.state.selection
                }
            }
        }
    }
}
