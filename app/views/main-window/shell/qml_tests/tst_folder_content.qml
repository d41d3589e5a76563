import QtQuick
import QtQuick.Controls.Basic as Basic
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.Mosaic
import Pelk.Columns
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing
import Pelk.MainWindow.Testing

// The folder slot of the shell headless at 1280 x 800 under reduce motion: which state each page
// draws and what heads it, the notice's "New drive…" by role, every state's insets, the folder's
// stack and each presentation's widths beside and without the inspector and the rail, the mosaic
// clear of the scroll bar at 2560 and 960 wide, the list's header symbol, the empty folder's texts
// and wells, the note, and a drop of files on the folder.
TestCase {
    id: test
    name: "FolderContent"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    Component {
        id: shellOf
        Shell {
            id: s
            property RecordingShellActions recorder: RecordingShellActions {}
            property alias state: navigation
            anchors.fill: parent
            Environment.reduceMotion: true
            folder: Component { FolderContent { shell: s; defaultsPath: "/nonexistent/defaults.json" } }
            shell: MainWindowShell {
                state: MainWindowState { id: navigation }
                actions: s.recorder.make(false)
                workspace: ({ id: "w1", name: "Atlas", email: "ana@atlas.example", role: "owner" })
                accountName: "Ana Ruiz"
            }
        }
    }

    function mw(fields) { return MainWindowValues.item(fields) }
    readonly property var mounted: ({ id: "d1", name: "Studio", colour: "cobalt", mounted: true })
    readonly property var unmounted: ({ id: "d1", name: "Studio", colour: "cobalt", mounted: false, line: "Not mounted" })
    readonly property var clips: [{ id: 1, name: "A001.mov", modified: new Date(1000) },
                                  { id: 2, name: "A002.mov", modified: new Date(3000) },
                                  { id: 3, name: "Still.jpg", modified: new Date(2000) }]
    readonly property var papers: [{ id: 11, name: "Notes.pdf" }, { id: 12, name: "Budget.xlsx" }, { id: 13, name: "Cut.mov" }]
    readonly property var mixed: [{ id: 21, name: "Dailies", isFolder: true }, { id: 22, name: "A001.mov" },
                                  { id: 23, name: "Still.jpg" }, { id: 24, name: "Notes.pdf" }]
    readonly property var folders: [{ id: 31, name: "Dailies", isFolder: true }, { id: 32, name: "Selects", isFolder: true }]

    function pageOf(extra) {
        const page = { drive: test.mounted, trail: [], phase: "loaded", items: [], picked: "" }
        for (const key in extra) page[key] = key === "items" ? extra.items.map(mw) : extra[key]
        return page
    }
    Component { id: windowOf; Item {} }
    // `size`, when given, is the window's [width, height]; else the test's 1280 x 800.
    function make(page, setup, size) {
        const host = size ? createTemporaryObject(windowOf, test, { width: size[0], height: size[1] }) : test
        const s = createTemporaryObject(shellOf, host)
        verify(s)
        if (setup) setup(s)
        s.shell.page = page
        waitForRendering(Frame.asked(s))
        return s
    }
    function contentOf(s) { return findChild(s, "folderContent") }
    function stateOf(s) { return contentOf(s).stateLoader.item }
    function flickOf(s) { return findChild(stateOf(s), "folderScroll") }
    function xIn(item, ancestor) { return item.mapToItem(ancestor, 0, 0).x }
    // Every item under `item` for which `pick` holds.
    function collect(item, pick) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (pick(child)) found.push(child)
            found = found.concat(collect(child, pick))
        }
        return found
    }
    function shown(item) {
        for (let at = item; at; at = at.parent) if (!at.visible) return false
        return true
    }

    function test_theFirstMatchingRowDecides_data() {
        return [
            { tag: "no drive, columns picked", page: { drive: null, phase: "noDrive", sentence: "Ask an owner.", picked: "columns" },
              state: "noDriveNotice", bar: false },
            { tag: "no drive over an unmounted drive", page: { drive: test.unmounted, phase: "noDrive", sentence: "None." },
              state: "noDriveNotice", bar: false },
            { tag: "failed with columns picked", page: { drive: test.unmounted, phase: "failed", sentence: "Gone.", picked: "columns" },
              state: "columnsState", bar: true },
            { tag: "listing with columns picked", page: { drive: test.mounted, phase: "loading", picked: "columns" },
              state: "columnsState", bar: false },
            { tag: "failed", page: { drive: test.unmounted, phase: "failed", sentence: "The drive did not answer.", picked: "mosaic" },
              state: "failedState", bar: true },
            { tag: "listing", page: { drive: test.unmounted, phase: "loading" }, state: "listingState", bar: true },
            { tag: "loading over the previous items", page: { drive: test.unmounted, phase: "loading", items: test.clips },
              state: "folderState", bar: true },
            { tag: "loaded and mounted", page: { items: test.clips }, state: "folderState", bar: false },
            { tag: "loaded and not mounted", page: { drive: test.unmounted, items: test.clips }, state: "folderState", bar: true },
        ]
    }
    function test_theFirstMatchingRowDecides(data) {
        const s = make(pageOf(data.page))
        const state = stateOf(s)
        compare(state.objectName, data.state)
        const bar = findChild(state, "unmountedBar")
        compare(bar !== null && shown(bar), data.bar)
        if (data.bar) {
            findChild(bar, "mountKey").clicked()
            compare(s.recorder.calls, ["mount d1"])
        }
        // The failure waits for the column browser while columns are picked.
        compare(findChild(state, "failedSentence") !== null, data.state === "failedState")
        compare(findChild(state, "columnBrowser") !== null, data.state === "columnsState")
    }

    function test_aFailureIsShownVerbatimBesideTryAgain() {
        const s = make(pageOf({ phase: "failed", sentence: "The drive did not answer: timed out after 5 s." }))
        const state = stateOf(s)
        compare(findChild(state, "failedSentence").text, "The drive did not answer: timed out after 5 s.")
        verify(findChild(state, "failedSentence").selectByMouse)
        compare(findChild(state, "header").symbol, "folder")
        const key = findChild(state, "tryAgain")
        compare(key.title, "Try again")
        compare(key.symbol, "arrow.clockwise")
        verify(!key.prominent)
        key.clicked()
        compare(s.recorder.calls, ["retry"])
        // The header shares the folder shown.
        findChild(state, "header").share()
        compare(s.recorder.calls, ["retry", "share shown"])
    }

    function test_theListingLineNamesTheFolder_data() {
        return [
            { tag: "a subfolder", page: { phase: "loading", trail: [{ id: 7, name: "Dailies" }] }, text: "Listing Dailies…" },
            { tag: "a drive's root", page: { phase: "loading" }, text: "Listing Studio…" },
            { tag: "no title", page: { drive: null, phase: "loading" }, text: "Listing …" },
        ]
    }
    function test_theListingLineNamesTheFolder(data) {
        const s = make(pageOf(data.page))
        compare(stateOf(s).objectName, "listingState")
        compare(findChild(stateOf(s), "listing").text, data.text)
    }

    function test_newDriveIsOfferedOnlyToWhoRunsTheTeam_data() {
        return [
            { tag: "owner", role: "owner", offered: true },
            { tag: "Owner", role: "Owner", offered: true },
            { tag: "ADMIN", role: "ADMIN", offered: true },
            { tag: "admin", role: "admin", offered: true },
            { tag: "member", role: "member", offered: false },
            { tag: "guest", role: "guest", offered: false },
            { tag: "an unknown role", role: "producer", offered: false },
            { tag: "no workspace", role: undefined, offered: false },
        ]
    }
    function test_newDriveIsOfferedOnlyToWhoRunsTheTeam(data) {
        const s = make(pageOf({ drive: null, phase: "noDrive", sentence: "Drives you make or join show here.\nAsk an owner to add you." }),
                       s => { s.shell.workspace = data.role === undefined ? undefined : { id: "w1", name: "Atlas", role: data.role } })
        const notice = stateOf(s)
        compare(findChild(notice, "title").text, "No drives yet")
        compare(findChild(notice, "symbol").name, "externaldrive")
        compare(findChild(notice, "sentence").text, "Drives you make or join show here.\nAsk an owner to add you.")
        compare(findChild(notice, "sentence").horizontalAlignment, Text.AlignHCenter)
        const key = findChild(notice, "newDrive")
        compare(key.visible, data.offered)
        if (data.offered) {
            compare(key.title, "New drive…")
            verify(key.prominent)
            key.clicked()
            compare(s.recorder.calls, ["show newDrive"])
        }
    }

    // The notice, failed and listing states sit 80 / 112 from the top and leading edges and T + 8
    // from the trailing one; the notice's stack 96 further down.
    function test_theStatesTakeTheirInsets_data() {
        return [
            { tag: "notice", page: { drive: null, phase: "noDrive", sentence: "None." }, inspector: false, trailing: 16, down: 96 },
            { tag: "failed", page: { phase: "failed", sentence: "Gone.", items: test.clips }, inspector: false, trailing: 16, down: 0 },
            { tag: "failed beside the inspector", page: { phase: "failed", sentence: "Gone.", items: test.clips },
              inspector: true, trailing: 352, down: 0 },
            { tag: "listing", page: { phase: "loading" }, inspector: false, trailing: 16, down: 0 },
        ]
    }
    function test_theStatesTakeTheirInsets(data) {
        const s = make(pageOf(data.page), s => { s.state.selection = 1; s.state.inspector = data.inspector })
        compare(s.trailingInset, data.trailing)
        const stack = findChild(stateOf(s), "stack")
        compare(stack.mapToItem(s, 0, 0).x, 112)
        compare(stack.mapToItem(s, 0, 0).y, 80 + data.down)
        compare(stack.width, 1280 - 112 - (data.trailing + 8))
    }

    function test_theColumnsLeaveRoomForTheTransfersPill_data() {
        return [
            { tag: "no transfer", transfers: [], bottom: 16, inspector: false, trailing: 16 },
            { tag: "a transfer listed", transfers: [{ id: "t1" }], bottom: 72, inspector: false, trailing: 16 },
            { tag: "beside the inspector", transfers: [], bottom: 16, inspector: true, trailing: 352 },
        ]
    }
    function test_theColumnsLeaveRoomForTheTransfersPill(data) {
        const s = make(pageOf({ picked: "columns", items: test.clips }), s => {
            s.shell.transfers = data.transfers
            s.state.selection = 1
            s.state.inspector = data.inspector
        })
        compare(stateOf(s).objectName, "columnsState")
        const state = findChild(stateOf(s), "stack")
        compare(state.x, 104)
        compare(state.y, 80)
        compare(state.width, 1280 - 104 - data.trailing)
        compare(state.height, 800 - 80 - data.bottom)
        const browser = findChild(state, "columnBrowser")
        compare(browser.height, state.height)
        verify(!browser.compact)
        // The browser lists the page it is fed.
        compare(browser.columns.length, 1)
        compare(browser.model.selection, 1)
    }

    function test_theFolderStackStartsLowerForAnythingButAMosaic_data() {
        return [
            { tag: "mosaic", page: { items: test.clips }, top: 80, presentation: "marquee" },
            { tag: "list", page: { items: test.papers }, top: 96, presentation: "itemList" },
            { tag: "mixed", page: { items: test.mixed }, top: 96, presentation: "mixed" },
            { tag: "folders", page: { items: test.folders }, top: 96, presentation: "folderSquares" },
            { tag: "empty", page: {}, top: 96, presentation: "emptyRoot" },
        ]
    }
    function test_theFolderStackStartsLowerForAnythingButAMosaic(data) {
        const s = make(pageOf(data.page))
        const flick = flickOf(s)
        const stack = findChild(flick, "folderStack")
        compare(stack.y, data.top)
        compare(flick.contentHeight - (stack.y + stack.height), 88)
        verify(findChild(flick, data.presentation) !== null)
    }

    // W′ = W − (T − 16); L the content's leading inset.
    function test_eachPresentationIsLaidOutFromTheUsableWidth_data() {
        return [
            { tag: "mosaic", items: test.clips, inspector: false, islands: undefined, usable: 1280, leading: 104 },
            { tag: "mosaic beside the inspector", items: test.clips, inspector: true, islands: undefined, usable: 944, leading: 104 },
            { tag: "mosaic with the rail gone", items: test.clips, inspector: false, islands: 0, usable: 1280, leading: 0 },
            { tag: "mixed", items: test.mixed, inspector: false, islands: undefined, usable: 1280, leading: 104 },
            { tag: "mixed beside the inspector", items: test.mixed, inspector: true, islands: undefined, usable: 944, leading: 104 },
            { tag: "folders", items: test.folders, inspector: false, islands: undefined, usable: 1280, leading: 104 },
            { tag: "list", items: test.papers, inspector: true, islands: undefined, usable: 944, leading: 104 },
        ]
    }
    function test_eachPresentationIsLaidOutFromTheUsableWidth(data) {
        const selected = data.items[data.items.length - 1].id
        const s = make(pageOf({ items: data.items }), s => {
            s.state.selection = selected
            s.state.inspector = data.inspector
            if (data.islands !== undefined) s.shell.islands = data.islands
        })
        compare(s.contentLeading, data.leading)
        const flick = flickOf(s)
        compare(flick.width, data.usable)
        const w = data.usable, l = data.leading
        if (data.tag.startsWith("mosaic")) {
            const marquee = findChild(flick, "marquee")
            compare(xIn(marquee, flick), l)
            compare(marquee.width, w - l - 18)
            compare(marquee.rest, w - 104 - 18)
            const foot = findChild(flick, "foot")
            compare(xIn(foot, flick), l + 8)
            compare(foot.width, w - l - 32)
        } else if (data.tag.startsWith("mixed")) {
            const mixed = findChild(flick, "mixed")
            const pictures = findChild(mixed, "pictures")
            compare(xIn(pictures, flick), l)
            compare(pictures.width, w - l - 18)
            compare(mixed.restWidth, w - 136)
            compare(mixed.restFull, w - 104 - 18)
            compare(mixed.bleed, l)
            compare(mixed.column, { top: 0, leading: l + 8, bottom: 0, trailing: 24 })
            // The folders' mosaic is as wide as the column: W′ − L − 32.
            const squares = findChild(mixed, "folders")
            compare(xIn(squares, flick), l + 8)
            compare(squares.width, w - l - 32)
        } else if (data.tag === "folders") {
            const squares = findChild(flick, "folderSquares")
            compare(xIn(squares, flick), l + 8)
            compare(squares.width, w - l - 32)
            compare(squares.rest, undefined)
            compare(squares.target, undefined)
        } else {
            const list = findChild(flick, "itemList")
            compare(xIn(list, flick), l + 8)
            compare(list.width, w - l - 32)
        }
    }

    // The mosaic's tiles and the mixed page's pictures end 18 short of the page's trailing edge,
    // clear of its scroll bar, at the widest window and the narrowest; documents in a mosaic are
    // 16:9 tiles in rows that keep to the row height the settled width gives (288 at most).
    function test_theMosaicStandsClearOfTheScrollBar_data() {
        const papers = []
        for (let i = 0; i < 12; ++i) papers.push({ id: 100 + i, name: "Paper " + (10 + i) + ".pdf" })
        return [
            // W′ − 104 − 18 = 2438: a target of 288; rows of five at 272, the last two at 288.
            { tag: "documents at 2560", size: [2560, 1440], items: papers, picked: "mosaic", heights: [272, 288] },
            // 838: a target of 160; rows of three at 156.
            { tag: "documents at 960", size: [960, 600], items: papers, picked: "mosaic", heights: [156] },
            { tag: "mixed at 2560", size: [2560, 1440], items: test.mixed, picked: "" },
            { tag: "mixed at 960", size: [960, 600], items: test.mixed, picked: "" },
        ]
    }
    function test_theMosaicStandsClearOfTheScrollBar(data) {
        const s = make(pageOf({ items: data.items, picked: data.picked }), null, data.size)
        const flick = flickOf(s)
        compare(flick.width, data.size[0])
        // Tall enough content that the bar is there to stand clear of.
        flick.contentHeight = flick.height * 3
        const bar = flick.Basic.ScrollBar.vertical
        verify(bar)
        bar.active = true
        tryVerify(() => bar.visible && bar.width > 0)
        const barLeft = bar.mapToItem(flick, 0, 0).x
        const cells = collect(flick, c => c.objectName === "mosaicCell")
        verify(cells.length > 0)
        for (const cell of cells) {
            const right = cell.mapToItem(flick, cell.width, 0).x
            verify(right <= data.size[0] - 18, "a tile ends at " + right)
            verify(right < barLeft, "a tile ends at " + right + ", under the bar at " + barLeft)
            if (data.heights) {
                verify(data.heights.indexOf(cell.height) >= 0, "a tile " + cell.height + " high")
                // Widths follow the row's unrounded height, rounded at their edges.
                verify(Math.abs(cell.width - cell.height * 16 / 9) <= 2, "a tile " + cell.width + " wide")
            }
        }
    }

    // A folder of a few thousand items: a wheel notch moves three list rows, or one row of pictures
    // in a mosaic; a press on the track jumps there; the handle still drags.
    function test_theWheelAndTheTrackMoveALongFolderAsPeopleExpect_data() {
        const papers = []
        for (let i = 0; i < 3000; ++i) papers.push({ id: 1000 + i, name: "Paper " + (10000 + i) + ".pdf" })
        return [
            { tag: "list", items: papers, picked: "list", mosaic: false },
            { tag: "mosaic", items: papers, picked: "mosaic", mosaic: true },
        ]
    }
    function test_theWheelAndTheTrackMoveALongFolderAsPeopleExpect(data) {
        const s = make(pageOf({ items: data.items, picked: data.picked }))
        const flick = flickOf(s)
        const bar = findChild(flick, "folderBar")
        verify(bar && bar.visible && bar.height > 0, "the folder has a scroll bar")
        const marquee = findChild(flick, "marquee")
        compare(marquee !== null, data.mosaic)
        // In a mosaic, the height of a row of pictures and the gap under it.
        const notchOf = () => data.mosaic ? marquee.layout.targetHeight + 8 : Qt.styleHints.wheelScrollLines * 48
        const x = flick.width / 2, y = flick.height / 2
        const start = flick.contentY
        mouseWheel(flick, x, y, 0, -120)
        const notch = notchOf()
        verify(notch > 100, "a notch of " + notch)
        // A mosaic's rows are justified around the target height: a tenth of a row either way.
        const slack = data.mosaic ? notch / 10 : 1
        fuzzyCompare(flick.contentY, start + notch, slack)
        mouseWheel(flick, x, y, 0, -240)
        fuzzyCompare(flick.contentY, start + 3 * notch, 3 * slack)
        mouseWheel(flick, x, y, 0, 120)
        fuzzyCompare(flick.contentY, start + 2 * notch, 2 * slack)
        mouseWheel(flick, x, y, 0, 120 * 40)
        compare(flick.contentY, 0, "the wheel stops at the top")

        // The bar's own track, clear of the window's resize edge: a press jumps to the spot.
        mouseClick(bar, bar.width / 2, bar.height * 0.5)
        const jumped = flick.contentY
        verify(jumped > flick.contentHeight / 3 && jumped < flick.contentHeight * 2 / 3, "the track jumps, to " + jumped)
        const handleY = (bar.visualPosition + bar.visualSize / 2) * bar.height
        mouseDrag(bar, bar.width / 2, handleY, 0, -bar.height / 4)
        verify(flick.contentY < jumped - flick.contentHeight / 8, "the handle drags the folder, to " + flick.contentY)
    }

    // Shapes the page's fields bring along reach the pictures while none is gathered.
    function test_thePicturesTakeTheShapesKnown() {
        const s = make(pageOf({ items: test.clips, shapes: { "2": { aspect: 0.5625, duration: 66 } } }))
        const marquee = findChild(flickOf(s), "marquee")
        compare(marquee.shapes["2"].aspect, 0.5625)
        compare(marquee.shapes["2"].duration, 66)
        compare(marquee.shapes["1"], undefined)
    }

    // A folder's pictures wait for their shapes before their first layout: shapes that come within
    // the first look are in it, and a look that ends first draws the guesses, the shapes after.
    Component {
        id: heldPreviewsOf
        StandInPreviews {
            source: "/run/pelk/d1"
            held: true
            shapes: ({ "A001.mov": { aspect: 2.39, duration: 65 }, "Still.jpg": { aspect: 0.75 } })
        }
    }
    function test_theFirstLayoutWaitsForTheShapes_data() {
        return [
            { tag: "the shapes come within the look", look: 3600000, answered: true, first: 2.39 },
            { tag: "the look ends first", look: 0, answered: false, first: undefined },
        ]
    }
    function test_theFirstLayoutWaitsForTheShapes(data) {
        const s = createTemporaryObject(shellOf, test)
        s.previews = heldPreviewsOf.createObject(s)
        contentOf(s).values.firstLook = data.look
        s.shell.page = pageOf({ items: test.clips.map(i => Object.assign({ badge: "pinned" }, i)) })
        const presentation = findChild(stateOf(s), "presentation")
        verify(presentation)
        compare(presentation.item, null, "laid out before the shapes or the look's end")
        let first = null
        presentation.loaded.connect(() => {
            const marquee = findChild(presentation.item, "marquee")
            first = { shapes: marquee.shapes, cells: collect(marquee, c => c.objectName === "mosaicCell").length }
        })
        if (data.answered) s.previews.held = false
        tryVerify(() => first !== null, 5000, "the first layout")
        compare(first.shapes["1"] ? first.shapes["1"].aspect : undefined, data.first)
        compare(first.cells, 3)
        // The same folder listed again keeps its layout.
        s.shell.page = pageOf({ items: test.clips.map(i => Object.assign({ badge: "pinned" }, i)), note: "Again" })
        verify(presentation.item !== null)
        s.previews.held = false
        const marquee = findChild(presentation.item, "marquee")
        tryVerify(() => marquee.shapes["1"] !== undefined, 5000, "the shapes after the look")
        compare(marquee.shapes["1"].aspect, 2.39)
        compare(marquee.shapes["3"].aspect, 0.75)
    }

    function test_itemsAreDrawnNewestFirst() {
        const s = make(pageOf({ items: test.clips, picked: "list" }))
        const list = findChild(flickOf(s), "itemList")
        const names = []
        for (let i = 0; i < list.items.length; ++i) names.push(list.at(i).name)
        compare(names, ["A002.mov", "Still.jpg", "A001.mov"])
    }

    // The list reads the folder's shared items: its picture column follows whether a clip or a
    // still is among them, and the selected item's row is the lit one, as with an array.
    function test_theListOverTheFoldersItemsKnowsItsFramesAndItsSelection_data() {
        return [
            { tag: "clips", items: test.clips, picture: 64, selected: 2 },
            { tag: "papers with a clip", items: test.papers, picture: 64, selected: 12 },
            { tag: "papers", items: [{ id: 11, name: "Notes.pdf" }, { id: 12, name: "Budget.xlsx" }], picture: 32, selected: 12 },
            { tag: "nothing selected", items: test.clips, picture: 64, selected: undefined },
        ]
    }
    function test_theListOverTheFoldersItemsKnowsItsFramesAndItsSelection(data) {
        const s = make(pageOf({ items: data.items, picked: "list" }), s => { s.state.selection = data.selected })
        const list = findChild(flickOf(s), "itemList")
        verify(list.items.at !== undefined, "the folder's shared items")
        compare(findChild(findChild(list, "header"), "picture").width, data.picture)
        const view = findChild(list, "rows")
        let lit = []
        for (let i = 0; i < view.count; ++i) {
            const row = view.itemAtIndex(i)
            if (row && row.selected) lit.push(row.item.id)
        }
        compare(lit, data.selected === undefined ? [] : [data.selected])
        compare(list.selectedIndex, data.selected === undefined ? -1 : list.items.indexOf(data.selected))
    }

    function test_theListHeaderShowsAClapperOnlyForAFolderThatListsByItself_data() {
        return [
            { tag: "listed by itself", page: { items: test.papers }, symbol: "movieclapper" },
            { tag: "a mosaic switched to a list", page: { items: test.clips, picked: "list" }, symbol: "folder" },
            { tag: "folders switched to a list", page: { items: test.folders, picked: "list" }, symbol: "folder" },
        ]
    }
    function test_theListHeaderShowsAClapperOnlyForAFolderThatListsByItself(data) {
        const s = make(pageOf(data.page))
        compare(findChild(flickOf(s), "header").symbol, data.symbol)
    }

    function test_aFolderWithoutItsSummaryStillDrawsItsSquare() {
        const s = make(pageOf({ items: test.folders,
                                summaries: { "31": { items: 2, here: 2, bytes: 10, badge: "cached", kind: "video", cover: [] } } }))
        const squares = collect(findChild(flickOf(s), "folderSquares"), c => c.summarized !== undefined && c.item !== undefined)
        compare(squares.length, 2)
        const byName = {}
        for (const sq of squares) byName[sq.item.name] = sq
        verify(byName["Dailies"].summarized)
        verify(!byName["Selects"].summarized)
        byName["Selects"].open()
        compare(s.recorder.calls, ["openFolder Selects"])
    }

    function test_anEmptyDriveRootInvitesFiles_data() {
        return [
            { tag: "mounted", drive: test.mounted,
              sentence: "The drive is mounted and ready. Bring in footage, projects or anything else.",
              explanation: "Or drag them onto Studio in Files" },
            { tag: "not mounted", drive: test.unmounted,
              sentence: "Mount Studio to bring in footage, projects or anything else.",
              explanation: "Drop files here and the drive mounts to take them" },
        ]
    }
    function test_anEmptyDriveRootInvitesFiles(data) {
        const s = make(pageOf({ drive: data.drive }))
        const root = findChild(flickOf(s), "emptyRoot")
        verify(root)
        compare(findChild(root, "title").text, "Studio is empty")
        compare(findChild(root, "title").font.pixelSize, 40)
        compare(findChild(root, "sentence").text, data.sentence)
        compare(findChild(root, "picture").side, 120)
        const well = findChild(root, "dropWell")
        compare(well.title, "Drop files here")
        compare(well.explanation, data.explanation)
        verify(!well.big)
        verify(shown(findChild(root, "wellButtons")))
        // At most 576 wide, centred in the column, 24 down.
        const stack = findChild(root, "emptyStack")
        compare(root.width, 1280 - 112 - 24)
        compare(stack.width, 576)
        compare(stack.x, (root.width - 576) / 2)
        compare(stack.y, 24)
    }

    function test_anEmptySubfolderShowsTheBigWell_data() {
        return [
            { tag: "mounted", drive: test.mounted },
            { tag: "not mounted", drive: test.unmounted },
        ]
    }
    function test_anEmptySubfolderShowsTheBigWell(data) {
        const s = make(pageOf({ drive: data.drive, trail: [{ id: 4, name: "Clips" }] }))
        const flick = flickOf(s)
        compare(findChild(flick, "emptyRoot"), null)
        const folder = findChild(flick, "emptyFolder")
        compare(findChild(folder, "header").symbol, "folder")
        const well = findChild(folder, "dropWell")
        compare(well.title, "Clips is empty")
        compare(well.line, "Drop files here, or drag them into Clips in Files")
        verify(well.big)
        compare(well.mounted, data.drive.mounted)
    }

    function test_aNoteStandsAboveTheFolderUntilThePageDropsIt() {
        const s = make(pageOf({ items: test.clips, note: "2 files couldn’t be copied." }))
        const note = findChild(flickOf(s), "note")
        verify(shown(note))
        compare(findChild(note, "noteText").text, "2 files couldn’t be copied.")
        compare(xIn(note, flickOf(s)), 112)
        s.shell.page = pageOf({ items: test.clips })
        verify(!findChild(flickOf(s), "note").visible)
    }

    function test_aDropOnTheFolderCopiesItsFilesIn_data() {
        return [
            { tag: "local files", urls: ["file:///tmp/a.mov", "file:///tmp/b%20c.wav"], calls: ["copyIn a.mov b c.wav into shown"] },
            { tag: "no file URL", urls: ["https://example.invalid/a.mov"], calls: [] },
        ]
    }
    function test_aDropOnTheFolderCopiesItsFilesIn(data) {
        const s = make(pageOf({ items: test.clips }))
        const content = contentOf(s)
        const highlight = findChild(stateOf(s), "dropHighlight")
        verify(!content.dropTargeted)
        verify(!highlight.visible)
        fileDrag.enter(flickOf(s), 640, 760, data.urls)
        verify(content.dropTargeted)
        verify(highlight.visible)
        compare(highlight.radius, 12)
        compare(highlight.border.width, 2)
        compare(fileDrag.drop(), Qt.CopyAction)
        verify(!content.dropTargeted)
        wait(0)
        compare(s.recorder.calls, data.calls)
    }

    function test_aDragThatLeavesClearsTheHighlight() {
        const s = make(pageOf({ items: test.clips }))
        fileDrag.enter(flickOf(s), 640, 760, ["file:///tmp/a.mov"])
        verify(contentOf(s).dropTargeted)
        fileDrag.leave()
        verify(!contentOf(s).dropTargeted)
        wait(0)
        compare(s.recorder.calls, [])
    }

    // The shell's wall scroll watches the folder's scroll view.
    function test_theWallWatchesTheFolder() {
        const many = []
        for (let i = 0; i < 120; ++i) many.push({ id: 100 + i, name: "C" + i + ".mov", modified: new Date(i * 1000) })
        const s = make(pageOf({ items: many }))
        const flick = flickOf(s)
        verify(flick.contentHeight > flick.height)
        compare(s.wall.lastY, 0)
        flick.contentY = 300
        verify(s.wall.lastY > 0)
        compare(s.wall.lastY, flick.contentY)
    }

    function test_aSelectionAndAnOpenGoThroughTheShell() {
        const s = make(pageOf({ items: test.papers }))
        const list = findChild(flickOf(s), "itemList")
        list.select(mw(test.papers[0]))
        compare(s.state.selection, 11)
        verify(s.state.inspector)
        list.open(mw(test.papers[1]))
        compare(s.recorder.calls, ["openFile Budget.xlsx"])
    }

    // The column browser is fed the shell's offline flag and the shell's previews: offline, a
    // column of cloud-only files warns and the preview of one says it opens once back online; the
    // preview takes the clip's probed shape, with its length, and keeps 16:9 and no length
    // without one.
    Component {
        id: previewsOf
        StandInPreviews {
            source: "/run/pelk/d1"
            shapes: ({ "A001.mov": { aspect: 2.39, duration: 65 }, "Still.jpg": { aspect: 0.75 } })
        }
    }
    function test_theColumnsAreFedTheOfflineFlagAndThePreviewsShapes_data() {
        return [
            { tag: "online, a clip", offline: false, previews: true, pick: 1, aspect: 2.39, length: "01:05" },
            { tag: "offline, a clip", offline: true, previews: true, pick: 1, aspect: 2.39, length: "01:05" },
            { tag: "a still", offline: false, previews: true, pick: 3, aspect: 0.75, length: "" },
            { tag: "no previews", offline: true, previews: false, pick: 1, aspect: 16 / 9, length: "" },
        ]
    }
    function test_theColumnsAreFedTheOfflineFlagAndThePreviewsShapes(data) {
        const s = make(pageOf({ picked: "columns", items: test.clips }), s => {
            // The shell's child, so it goes only after the views that read it.
            s.previews = data.previews ? previewsOf.createObject(s) : null
            s.shell.browserOffline = data.offline
            s.state.selection = data.pick
        })
        const browser = findChild(stateOf(s), "columnBrowser")
        verify(browser)
        compare(browser.model.offline, data.offline)
        const island = findChild(browser, "island0")
        compare(findChild(island, "offlineNotice").visible, data.offline)
        const preview = findChild(browser, "preview")
        tryVerify(() => Math.abs(preview.aspect - data.aspect) < 1e-9, 5000, "the preview's aspect")
        const length = findChild(preview, "length")
        compare(length.visible, data.length !== "")
        if (data.length !== "") compare(findChild(length, "value").text, data.length)
        compare(findChild(preview, "offlineNote").visible, data.offline)
        // The flag follows the shell after the browser is made.
        s.shell.browserOffline = !data.offline
        compare(browser.model.offline, !data.offline)
        compare(findChild(island, "offlineNotice").visible, !data.offline)
    }

    // The page that leaves the columns' state is not fed to the browser being let go: it goes only
    // with the deferred deletions, and copying and sorting that page for it cost the opening of a
    // big folder in another view. Entering the state again feeds the new browser.
    function test_theColumnsLeftAreNotFedThePageThatLeavesThem_data() {
        return [
            { tag: "to the list", picked: "list", items: "mixed", count: "4 items" },
            { tag: "to the mosaic", picked: "mosaic", items: "folders", count: "2 items" },
            { tag: "to the folders", picked: "", items: "folders", count: "2 items" },
            { tag: "to no drive", picked: "", items: "folders", phase: "noDrive", count: "2 items" },
        ]
    }
    function test_theColumnsLeftAreNotFedThePageThatLeavesThem(data) {
        const s = make(pageOf({ picked: "columns", items: test.clips }))
        const left = findChild(stateOf(s), "columnBrowser").model
        const countOf = model => model.columns[model.columns.length - 1].countText
        compare(countOf(left), "3 items")
        const away = { picked: data.picked, items: test[data.items] }
        if (data.phase) away.phase = data.phase
        s.shell.page = pageOf(away)
        verify(stateOf(s).objectName !== "columnsState")
        compare(countOf(left), "3 items")
        waitForRendering(Frame.asked(s))
        s.shell.page = pageOf({ picked: "columns", items: test[data.items] })
        waitForRendering(Frame.asked(s))
        compare(stateOf(s).objectName, "columnsState")
        compare(countOf(findChild(stateOf(s), "columnBrowser").model), data.count)
    }
}
