import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Columns

// A column island's size, header and count, and the body it shows for each phase, with its texts.
Item {
    id: root
    width: 700
    height: 500

    Component { id: modelMaker; ColumnBrowserModel {} }
    Component { id: islandMaker; ColumnIsland { height: 400 } }

    TestCase {
        name: "ColumnIsland"
        when: windowShown

        // The last column of a page one folder deep, "Dailies", with `fields` over it.
        function make(fields, compact, offline) {
            const model = createTemporaryObject(modelMaker, root)
            model.offline = !!offline
            model.show(Object.assign({ drive: "Work", trail: [{ id: 1, name: "Dailies" }],
                                       columns: [{ id: 0, name: "Work", items: [{ id: 1, name: "Dailies", isFolder: true }] }] },
                                     fields))
            const island = createTemporaryObject(islandMaker, root, { column: model.columns[1], host: model, compact: !!compact })
            island.Environment.reduceMotion = true
            waitForRendering(Frame.asked(island))
            return island
        }
        function shown(island, name) {
            const item = findChild(island, name)
            verify(item, name)
            return item.visible
        }

        function test_sizeAndCount_data() {
            const many = []
            for (let i = 0; i < 1234; ++i) many.push({ id: 100 + i, name: "Take " + i + " with a name far too long for any column.mov" })
            return [
                { tag: "one item, roomy", items: [{ id: 7, name: "a.mov" }], compact: false, count: "1 item" },
                { tag: "1,234 items, compact", items: many, compact: true, count: "1,234 items" },
                { tag: "empty", items: [], compact: false, count: "" },
            ]
        }
        function test_sizeAndCount(data) {
            const island = make({ items: data.items }, data.compact)
            compare(island.width, data.compact ? 240 : 288)
            const header = findChild(island, "header")
            compare(header.height, 40)
            compare(findChild(island, "count").text, data.count)
            compare(shown(island, "count"), data.count !== "")
            const name = findChild(island, "name")
            compare(name.mapToItem(island, 0, 0).x, 12)
            compare(name.elide, Text.ElideMiddle)
        }

        function test_bodies_data() {
            return [
                { tag: "items win over a failure", phase: { failed: "Listing timed out" }, items: [{ id: 7, name: "a.mov" }], body: "rows" },
                { tag: "items win over loading", phase: "loading", items: [{ id: 7, name: "a.mov" }], body: "rows" },
                { tag: "Permission Denied", phase: { failed: "Listing refused: Permission Denied" }, items: [], body: "message",
                  title: "You don\u2019t have access to Dailies", detail: "Ask an Owner or Admin of this drive to add you.", symbol: "lock" },
                { tag: "NO ACCESS", phase: { failed: "NO ACCESS to this folder" }, items: [], body: "message",
                  title: "You don\u2019t have access to Dailies", symbol: "lock" },
                { tag: "a timeout", phase: { failed: "The listing timed out" }, items: [], body: "failure" },
                { tag: "listing", phase: "loading", items: [], body: "listing" },
                { tag: "empty, the last column takes drops", phase: "loaded", items: [], body: "message",
                  title: "Dailies is empty", detail: "Drop files here, or drag them into it in Files.", symbol: "folder" },
            ]
        }
        function test_bodies(data) {
            const island = make({ phase: data.phase, items: data.items })
            for (const body of ["rows", "message", "failure", "listing"])
                compare(shown(island, body), body === data.body, body)
            if (data.title !== undefined) compare(findChild(island, "messageTitle").text, data.title)
            if (data.detail !== undefined) compare(findChild(island, "messageDetail").text, data.detail)
            if (data.symbol !== undefined) compare(findChild(island, "messageSymbol").name, data.symbol)
            if (data.body === "failure") {
                compare(findChild(island, "failureText").text, "The listing timed out")
                const retry = findChild(island, "retry")
                compare(retry.title, "Try again")
                compare(retry.symbol, "arrow.clockwise")
                const retries = createTemporaryObject(spyMaker, root, { target: island.host, signalName: "retryCalled" })
                mouseClick(retry)
                compare(retries.count, 1)
            }
            if (data.body === "listing") compare(findChild(island, "listingText").text, "Listing Dailies\u2026")
        }

        function test_anEmptyColumnWithoutADropSaysOpenIt() {
            const model = createTemporaryObject(modelMaker, root)
            model.show({ drive: "Work", trail: [{ id: 1, name: "Dailies" }, { id: 2, name: "Day 1" }],
                         columns: [{ id: 0, name: "Work", items: [] }, { id: 1, name: "Dailies", items: [] }] })
            // Dailies is listed in no column before it: it takes no drop.
            const island = createTemporaryObject(islandMaker, root, { column: model.columns[1], host: model })
            compare(findChild(island, "messageTitle").text, "Dailies is empty")
            compare(findChild(island, "messageDetail").text, "Open it to add files.")
            compare(findChild(island, "dropArea").enabled, false)
        }

        function test_offlineNotice_data() {
            return [
                { tag: "offline, all in the cloud", offline: true, items: [{ id: 7, name: "a.mov" }, { id: 8, name: "F", isFolder: true }], notice: true },
                { tag: "offline, one kept offline", offline: true, items: [{ id: 7, name: "a.mov" }, { id: 8, name: "b.mov", badge: "pinned" }], notice: false },
                { tag: "offline, folders only", offline: true, items: [{ id: 8, name: "F", isFolder: true }], notice: false },
                { tag: "online", offline: false, items: [{ id: 7, name: "a.mov" }], notice: false },
            ]
        }
        function test_offlineNotice(data) {
            const island = make({ items: data.items }, false, data.offline)
            compare(shown(island, "offlineNotice"), data.notice)
            if (data.notice) compare(findChild(island, "offlineNotice").text,
                                     "You\u2019re offline. These files are in the cloud and open once you\u2019re back online.")
        }
    }
    Component { id: spyMaker; SignalSpy {} }
}
