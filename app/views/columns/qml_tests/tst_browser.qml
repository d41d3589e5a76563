import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Columns

// The row of islands after its scroll over widths, densities and a change of islands; the leading
// fade; the keys reaching the model; after a click, Return opening what the arrows lit with no
// ring left behind; picks and opens by clicks on the double-click clock; a drop's ring and where
// it goes.
Item {
    id: root
    width: 1400
    height: 500

    // Work / Dailies / Day 1, with a clip (21) and a folder (22) in Day 1.
    function threeDeep() {
        return {
            drive: "Work",
            trail: [{ id: 3, name: "Dailies" }, { id: 9, name: "Day 1" }],
            columns: [
                { id: 0, name: "Work", items: [{ id: 3, name: "Dailies", isFolder: true }, { id: 4, name: "notes.txt" }] },
                { id: 3, name: "Dailies", items: [{ id: 9, name: "Day 1", isFolder: true }, { id: 5, name: "a.mov" }] }
            ],
            items: [{ id: 21, name: "clip.mov" }, { id: 22, name: "Sound", isFolder: true }]
        }
    }

    Component { id: modelMaker; ColumnBrowserModel {} }
    Component {
        id: browserMaker
        ColumnBrowser { height: 400; reduceMotion: true }
    }

    TestCase {
        name: "ColumnBrowser"
        when: windowShown

        function make(width, selection, compact) {
            const model = createTemporaryObject(modelMaker, root)
            model.show(threeDeep())
            if (selection !== undefined) model.selection = selection
            const browser = createTemporaryObject(browserMaker, root, { model: model, width: width, compact: !!compact })
            browser.Environment.reduceMotion = true
            waitForRendering(Frame.asked(browser))
            return browser
        }
        function viewport(browser) { return findChild(browser, "viewport") }
        function islandX(browser, name) {
            const item = findChild(browser, name)
            verify(item, name)
            return item.mapToItem(viewport(browser), 0, 0).x
        }
        function rampAlpha(browser) { return findChild(browser, "fadeRamp").gradient.stops[0].color.a }

        function test_leadingGroup_data() {
            return [
                { tag: "900 roomy: the last column and the preview", width: 900, compact: false, island: "island2", preview: 300, spacer: 280, alpha: 0.25 },
                { tag: "1000 roomy: the last two and the preview", width: 1000, compact: false, island: "island1", preview: 600, spacer: 80, alpha: 0.25 },
                { tag: "1300 roomy: everything", width: 1300, compact: false, island: "island0", preview: 900, spacer: 80, alpha: 1.0 },
                { tag: "200: only the preview", width: 200, compact: false, island: "preview", preview: 0, spacer: 0, alpha: 0.25 },
                { tag: "900 compact", width: 900, compact: true, island: "island1", preview: 504, spacer: 76, alpha: 0.25 },
            ]
        }
        function test_leadingGroup(data) {
            const browser = make(data.width, 21, data.compact)
            tryCompare(browser, "leadingIndex", data.island === "preview" ? 3 : Number(data.island.slice(6)))
            compare(islandX(browser, data.island), 0)
            compare(islandX(browser, "preview"), data.preview)
            compare(browser.flickable.contentWidth - browser.row.width, data.spacer)
            fuzzyCompare(rampAlpha(browser), data.alpha, 0.001)
            const island = findChild(browser, "island0")
            compare(island.width, data.compact ? 240 : 288)
        }

        function test_scrollRunsAgainOnEveryChange() {
            const browser = make(900, 21)
            tryCompare(browser, "leadingIndex", 2)
            // The preview leaves: three columns fit in 900 (888).
            browser.model.selection = undefined
            tryCompare(browser, "leadingIndex", 0)
            compare(islandX(browser, "island0"), 0)
            fuzzyCompare(rampAlpha(browser), 1.0, 0.001)
            // Back again, then narrower: one column and the preview.
            browser.model.selection = 21
            tryCompare(browser, "leadingIndex", 2)
            browser.width = 700
            tryCompare(browser, "leadingIndex", 2)
            browser.width = 1000
            tryCompare(browser, "leadingIndex", 1)
            compare(islandX(browser, "island1"), 0)
            // At 1100 roomy columns keep the last two and the preview (920); compact ones all (1076).
            browser.width = 1100
            wait(0)
            compare(browser.leadingIndex, 1)
            browser.compact = true
            tryCompare(browser, "leadingIndex", 0)
            waitForRendering(Frame.asked(browser))
            compare(islandX(browser, "island0"), 0)
            compare(islandX(browser, "preview"), 756)
        }

        // With reduce motion the row jumps; without, it moves along the curve to the same place.
        function test_theScrollJumpsOnlyWithReduceMotion() {
            const jumping = make(1000, 21)
            tryCompare(jumping, "leadingIndex", 1)
            jumping.width = 900
            wait(0)
            compare(jumping.flickable.contentX, 600)

            const moving = make(1000, 21)
            tryCompare(moving, "leadingIndex", 1)
            compare(moving.flickable.contentX, 300)
            moving.reduceMotion = false
            moving.width = 900
            tryCompare(moving, "leadingIndex", 2)
            verify(moving.flickable.contentX < 600)
            tryCompare(moving.flickable, "contentX", 600)
        }

        // A scroll by hand comes to rest on an island's leading edge, never past the row's end.
        function test_aReleaseSnapsToAnIslandsEdge() {
            const browser = make(900)
            tryCompare(browser, "leadingIndex", 0)
            const flick = browser.flickable
            const cases = [{ from: 130, to: 0 }, { from: 170, to: 300 }, { from: 580, to: 600 }]
            // Three columns in 900: the row scrolls no further than its end.
            browser.width = 620
            tryCompare(browser, "leadingIndex", 1)
            for (const c of cases) {
                flick.contentX = c.from
                flick.movementEnded()
                compare(flick.contentX, Math.min(c.to, flick.contentWidth - flick.width), "from " + c.from)
            }
        }

        function test_keysGoToTheModelOnlyWhenHandled() {
            const browser = make(1300)
            const opened = createTemporaryObject(spyMaker, root, { target: browser.model, signalName: "openFolderCalled" })
            browser.forceActiveFocus()
            verify(browser.model.focused)
            keyClick(Qt.Key_Down)                 // nothing lit in Day 1: its first row, the folder Sound
            compare(opened.count, 1)
            compare(opened.signalArguments[0][0].id, 22)
            keyClick(Qt.Key_Return)               // nothing lit after a folder pick: ignored
            browser.model.selection = 21
            const left = createTemporaryObject(spyMaker, root, { target: browser.model, signalName: "openCrumbCalled" })
            keyClick(Qt.Key_Left)
            compare(left.count, 1)
            compare(left.signalArguments[0][0], 1)
        }

        // A drive root of three clips: the click picks one, the arrows pick along, and Return opens
        // the one they lit, not the row the click gave the keyboard to.
        function test_afterAClickReturnOpensWhatTheArrowsLit_data() {
            return [
                { tag: "down", click: 0, keys: [Qt.Key_Down], opened: 2 },
                { tag: "up twice", click: 2, keys: [Qt.Key_Up, Qt.Key_Up], opened: 1 },
                { tag: "down past the end", click: 1, keys: [Qt.Key_Down, Qt.Key_Down], opened: 3 },
                { tag: "no arrow", click: 1, keys: [], opened: 2 },
                { tag: "end", click: 0, keys: [Qt.Key_End], opened: 3 },
                { tag: "home after end", click: 1, keys: [Qt.Key_End, Qt.Key_Home], opened: 1 },
            ]
        }
        function test_afterAClickReturnOpensWhatTheArrowsLit(data) {
            const model = createTemporaryObject(modelMaker, root)
            model.show({ drive: "Work", trail: [], columns: [],
                         items: [{ id: 1, name: "a.mov" }, { id: 2, name: "b.mov" }, { id: 3, name: "c.mov" }] })
            const browser = createTemporaryObject(browserMaker, root, { model: model, width: 1300 })
            browser.Environment.reduceMotion = true
            waitForRendering(Frame.asked(browser))
            const rows = findChild(findChild(browser, "island0"), "rows")
            const opens = createTemporaryObject(spyMaker, root, { target: model, signalName: "openCalled" })
            mouseClick(rows.itemAtIndex(data.click))
            compare(model.selection, data.click + 1)
            for (const key of data.keys) keyClick(key)
            compare(model.selection, data.opened)
            for (let i = 0; i < 3; ++i)
                compare(findChild(rows.itemAtIndex(i), "ring").children[0].opacity, 0, "ring on row " + i)
            keyClick(Qt.Key_Return)
            compare(opens.count, 1)
            compare(opens.signalArguments[0][0].id, data.opened)
        }

        // A column longer than its island: the row the arrows light scrolls into view, down and up.
        function test_theLitRowScrollsIntoView() {
            const model = createTemporaryObject(modelMaker, root)
            const items = []
            for (let i = 0; i < 100; ++i) items.push({ id: i + 1, name: "take " + String(i).padStart(3, "0") + ".mov" })
            model.show({ drive: "Work", trail: [], columns: [], items: items })
            const browser = createTemporaryObject(browserMaker, root, { model: model, width: 1300 })
            browser.Environment.reduceMotion = true
            waitForRendering(Frame.asked(browser))
            const rows = findChild(findChild(browser, "island0"), "rows")
            const inView = index => {
                const row = rows.itemAtIndex(index)
                return row !== null && row.y >= rows.contentY - 0.5 && row.y + row.height <= rows.contentY + rows.height + 0.5
            }
            mouseClick(rows.itemAtIndex(0))
            for (let i = 0; i < 40; ++i) keyClick(Qt.Key_Down)
            compare(model.selection, 41)
            verify(inView(40), "row 40 in view at " + rows.contentY)
            for (let i = 0; i < 40; ++i) keyClick(Qt.Key_Up)
            compare(model.selection, 1)
            verify(inView(0), "row 0 in view at " + rows.contentY)
            keyClick(Qt.Key_End)
            compare(model.selection, 100)
            tryVerify(() => inView(99), 5000, "row 99 in view at " + rows.contentY)
            keyClick(Qt.Key_Home)
            compare(model.selection, 1)
            tryVerify(() => inView(0), 5000, "row 0 in view at " + rows.contentY)
        }

        // A column of a few thousand rows: a wheel notch moves three rows, a click on the track
        // below or above the handle a page, a drag of the handle still goes where it is dragged.
        function test_theWheelAndTheTrackMoveAColumnAsPeopleExpect() {
            const model = createTemporaryObject(modelMaker, root)
            const items = []
            for (let i = 0; i < 3000; ++i) items.push({ id: i + 1, name: "take " + String(i).padStart(4, "0") + ".mov" })
            model.show({ drive: "Work", trail: [], columns: [], items: items })
            const browser = createTemporaryObject(browserMaker, root, { model: model, width: 1300 })
            browser.Environment.reduceMotion = true
            waitForRendering(Frame.asked(browser))
            const rows = findChild(findChild(browser, "island0"), "rows")
            const bar = findChild(rows, "rowsBar")
            const lines = Qt.styleHints.wheelScrollLines
            verify(bar.visible && bar.height > 0, "the column has a scroll bar")
            const at = () => rows.contentY - rows.originY
            mouseWheel(rows, rows.width / 2, rows.height / 2, 0, -120)
            compare(at(), lines * 40)
            mouseWheel(rows, rows.width / 2, rows.height / 2, 0, -240)
            compare(at(), 3 * lines * 40)
            mouseWheel(rows, rows.width / 2, rows.height / 2, 0, 120)
            compare(at(), 2 * lines * 40)
            mouseWheel(rows, rows.width / 2, rows.height / 2, 0, 1200)
            compare(at(), 0, "the wheel stops at the top")

            mouseClick(bar, bar.width / 2, bar.height * 0.75)
            compare(at(), rows.height, "a click below the handle goes a page down")
            mouseClick(bar, bar.width / 2, bar.height * 0.75)
            compare(at(), 2 * rows.height)
            compare(model.selection, undefined, "the track picks nothing")

            const handleY = (bar.visualPosition + bar.visualSize / 2) * bar.height
            mouseDrag(bar, bar.width / 2, handleY, 0, bar.height / 2)
            const dragged = at()
            verify(dragged > rows.contentHeight / 3, "the handle drags the rows, at " + dragged)
            mouseClick(bar, bar.width / 2, bar.height * 0.25)
            fuzzyCompare(at(), dragged - rows.height, 1, "a click above the handle goes a page up")
        }

        function test_clicksPickAndTwoWithinTheIntervalOpen() {
            const browser = make(1300)
            // A file of an ancestor column first makes its folder current, then is selected.
            const crumbs = createTemporaryObject(spyMaker, root, { target: browser.model, signalName: "openCrumbCalled" })
            const notes = findChild(findChild(browser, "island0"), "rows").itemAtIndex(1)
            compare(notes.item.id, 4)
            mouseClick(notes)
            compare(crumbs.count, 1)
            compare(crumbs.signalArguments[0][0], -1)
            compare(browser.model.selection, 4)
            compare(browser.model.focusColumn, 0)
            verify(browser.activeFocus)

            let clock = 1000
            const rows = findChild(findChild(browser, "island2"), "rows")
            const clip = rows.itemAtIndex(1)          // folders first: Sound, then clip.mov
            compare(clip.item.id, 21)
            clip.now = function() { return clock }
            clip.doubleClickInterval = 500
            const opens = createTemporaryObject(spyMaker, root, { target: browser.model, signalName: "openCalled" })
            mouseClick(clip)
            compare(browser.model.selection, 21)
            compare(browser.model.focusColumn, 2)
            compare(opens.count, 0)
            clock += 600                               // later than the interval: a second pick
            mouseClick(clip)
            compare(opens.count, 0)
            clock += 200                               // within it: pick, then open
            mouseClick(clip)
            compare(opens.count, 1)
            compare(opens.signalArguments[0][0].id, 21)
        }

        // Where the files go is the model's (its own tests); here: which cards take the drag.
        function test_aDragOverADroppableCardRingsIt() {
            const browser = make(1300)
            const cases = [{ island: "island2", rings: true }, { island: "island1", rings: true },
                           { island: "island0", rings: false }]
            for (const c of cases) {
                const island = findChild(browser, c.island)
                const drag = createTemporaryObject(dragMaker, root)
                const at = island.mapToItem(root, 200, 300)
                drag.x = at.x
                drag.y = at.y
                drag.Drag.active = true
                compare(island.targeted, c.rings, c.island)
                const ring = findChild(island, "dropRing")
                compare(ring.visible, c.rings, c.island)
                compare(ring.border.width, 2)
                compare(ring.width, island.width)
                drag.Drag.active = false
                compare(island.targeted, false)
                compare(ring.visible, false)
            }
        }
    }
    Component { id: spyMaker; SignalSpy {} }
    Component {
        id: dragMaker
        Item {
            width: 4
            height: 4
            Drag.keys: ["text/uri-list"]
            Drag.mimeData: ({ "text/uri-list": "file:///tmp/cut.mov" })
            Drag.dragType: Drag.Internal
            Drag.hotSpot: Qt.point(2, 2)
        }
    }
}
