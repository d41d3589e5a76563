import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow

// The inspector of one item: its frame, the place line from the drive, the folders and the date,
// what a file without a date leaves out, "Keep offline" only where it is offered, the tabs that
// arrive later, sizes at both ends, the mount warning of "Show in Files", New link behind "Coming
// soon", and each key raising its own action.
Item {
    id: root
    width: 400
    height: 1000

    // A clip of this afternoon, seen at six.
    readonly property var afternoon: new Date(2026, 11, 19, 15, 7)
    readonly property var evening: new Date(2026, 11, 19, 18, 0)
    readonly property var studio: ({ id: "d1", name: "Studio", mounted: true })
    readonly property var clips: ({ drive: studio, trail: [{ id: 3, name: "Film" }, { id: 4, name: "Clips" }] })

    function anItem(fields) {
        const all = { id: 7, name: "A001_C002.mov", size: 2400000, badge: "cloud", residencyUnknown: false }
        for (const k in fields) all[k] = fields[k]
        return MainWindowValues.item(all)
    }

    Component {
        id: inspectorOf
        Inspector { now: function() { return root.evening } }
    }
    Component { id: spyOf; SignalSpy {} }

    TestCase {
        name: "Inspector"
        when: windowShown

        function make(props) {
            const made = createTemporaryObject(inspectorOf, root, props)
            verify(made)
            made.Environment.reduceMotion = true
            waitForRendering(Frame.asked(made))
            return made
        }

        function test_itsFrame() {
            const inspector = make({ item: anItem({ modified: root.afternoon }), page: root.clips })
            compare(inspector.width, 320)
            const body = findChild(inspector, "body")
            compare(body.x, 16)
            compare(body.y, 16)
            compare(body.width, 288)
            compare(body.spacing, 12)
            compare(inspector.implicitHeight, body.implicitHeight + 32)
            const poster = findChild(inspector, "poster")
            compare(poster.width, 288)
            compare(poster.height, 162)
            verify(poster.letterbox)
            compare(poster.radius, 6)
        }

        function test_thePlaceLine_data() {
            return [
                { tag: "drive, folders and date", page: root.clips, modified: root.afternoon,
                  place: "Studio · Film · Clips · Today, 3:07 PM" },
                { tag: "another day", page: root.clips, modified: new Date(2026, 10, 2, 9, 30),
                  place: "Studio · Film · Clips · Nov 2, 9:30 AM" },
                { tag: "no date", page: root.clips, place: "Studio · Film · Clips" },
                { tag: "no drive", page: { drive: null, trail: [{ id: 3, name: "Film" }] }, modified: root.afternoon,
                  place: "Film · Today, 3:07 PM" },
                { tag: "nothing", page: { drive: null, trail: [] }, place: "" },
            ]
        }
        function test_thePlaceLine(data) {
            const fields = data.modified ? { modified: data.modified } : {}
            const inspector = make({ item: anItem(fields), page: data.page })
            compare(findChild(inspector, "place").text, data.place)
        }

        function test_withoutADateNoModifiedRowAndSavedAlone() {
            const undated = make({ item: anItem({}), page: root.clips })
            verify(!findChild(undated, "modifiedLabel").visible)
            verify(!findChild(undated, "modified").visible)
            compare(findChild(undated, "saved").text, "Saved")
            const dated = make({ item: anItem({ modified: root.afternoon }), page: root.clips })
            verify(findChild(dated, "modified").visible)
            compare(findChild(dated, "modified").text, "Today, 3:07 PM")
            compare(findChild(dated, "saved").text, "Saved Today, 3:07 PM")
        }

        function test_keepOfflineOnlyWhereOffered_data() {
            return [
                { tag: "online only", fields: { badge: "cloud" }, key: true, state: "Online only" },
                { tag: "kept offline", fields: { badge: "pinned" }, key: false, state: "Kept offline" },
                { tag: "downloading", fields: { badge: "downloading", progress: 0.4 }, key: false, state: "Downloading, 40%" },
                { tag: "a folder not kept", fields: { isFolder: true, name: "Dailies", badge: "cached", residencyUnknown: false }, key: true, state: "On this device" },
            ]
        }
        function test_keepOfflineOnlyWhereOffered(data) {
            const inspector = make({ item: anItem(data.fields), page: root.clips })
            const key = findChild(inspector, "keepOffline")
            compare(key.visible, data.key)
            compare(findChild(inspector, "state").text, data.state)
            if (data.key) {
                const kept = createTemporaryObject(spyOf, inspector, { target: inspector, signalName: "keep" })
                mouseClick(key)
                compare(kept.count, 1)
            }
        }

        function test_theTabs() {
            const inspector = make({ item: anItem({}), page: root.clips })
            const info = findChild(inspector, "infoTab")
            const transcript = findChild(inspector, "transcriptTab")
            const comments = findChild(inspector, "commentsTab")
            verify(info.selected)
            verify(!findChild(info, "badge").visible)
            compare(findChild(info, "tip").text, "Info")
            for (const [tab, title] of [[transcript, "Transcript"], [comments, "Comments"]]) {
                verify(!tab.selected)
                verify(findChild(tab, "badge").visible)
                compare(findChild(tab, "badgeText").text, "Later")
                compare(findChild(tab, "tip").text, title + " arrives later")
                compare(tab.Accessible.name, title + ", arrives later")
                // The others keep their natural width; Info takes the rest.
                fuzzyCompare(tab.width, tab.implicitWidth, 1)
            }
            verify(info.width > info.implicitWidth)
            // Clicking a tab changes nothing.
            mouseClick(transcript)
            verify(info.selected)
            verify(!transcript.selected)
        }

        function test_sizesAtBothEnds_data() {
            return [
                { tag: "zero", size: 0, text: "0 bytes" },
                { tag: "a clip", size: 2400000, text: "2.4 MB" },
                { tag: "the largest signed count", size: "9223372036854775807", text: "9.22 EB" },
                { tag: "above it", size: "18446744073709551615", text: "9.22 EB" },
            ]
        }
        function test_sizesAtBothEnds(data) {
            const inspector = make({ item: anItem({ size: data.size }), page: root.clips })
            compare(findChild(inspector, "size").text, data.text)
            compare(findChild(inspector, "kind").text, "QuickTime video")
        }

        // A folder's size is what its summary counted below it; uncounted, it has none to show.
        function test_aFoldersSize_data() {
            return [
                { tag: "counted", fields: { size: 693000 }, text: "693 KB" },
                { tag: "counted empty", fields: { size: 0 }, text: "0 bytes" },
                { tag: "not counted", fields: { size: 0, sizeKnown: false }, text: "\u2014" },
            ]
        }
        function test_aFoldersSize(data) {
            const fields = Object.assign({ isFolder: true, name: "Dailies" }, data.fields)
            const inspector = make({ item: anItem(fields), page: root.clips })
            compare(findChild(inspector, "size").text, data.text)
            compare(findChild(inspector, "kind").text, "Folder")
        }

        function test_showInFilesWarnsOfTheMount_data() {
            return [
                { tag: "mounted", drive: root.studio, help: "Show in Files" },
                { tag: "not mounted", drive: { id: "d1", name: "Studio", mounted: false }, help: "Mounts the drive first, then shows it in Files" },
                { tag: "no drive", drive: null, help: "Mounts the drive first, then shows it in Files" },
            ]
        }
        function test_showInFilesWarnsOfTheMount(data) {
            const inspector = make({ item: anItem({}), page: { drive: data.drive, trail: [] } })
            compare(findChild(findChild(inspector, "showInFiles"), "tip").text, data.help)
        }

        function test_newLinkComesLater() {
            const inspector = make({ item: anItem({}), page: root.clips, shareSoon: true })
            const shared = createTemporaryObject(spyOf, inspector, { target: inspector, signalName: "share" })
            verify(!findChild(inspector, "newLink").visible)
            const row = findChild(inspector, "shareSoon")
            verify(row.visible)
            verify(findChild(row, "soonTag").visible)
            compare(findChild(row, "soonTag").text, "Coming soon")
            compare(findChild(row, "soonTip").text, "Share links arrive in a later version. Nothing was shared.")
            const key = findChild(row, "soonNewLink")
            verify(!key.enabled)
            mouseClick(key)
            compare(shared.count, 0)
        }

        function test_eachKeyRaisesItsAction_data() {
            return [
                { tag: "Versions…", key: "versions", signal: "versions" },
                { tag: "New link", key: "newLink", signal: "share" },
                { tag: "Manage", key: "manage", signal: "access" },
                { tag: "Show in Files", key: "showInFiles", signal: "reveal" },
            ]
        }
        function test_eachKeyRaisesItsAction(data) {
            const inspector = make({ item: anItem({}), page: root.clips })
            const spies = {}
            for (const name of ["keep", "reveal", "share", "access", "versions"]) {
                spies[name] = createTemporaryObject(spyOf, inspector, { target: inspector, signalName: name })
            }
            mouseClick(findChild(inspector, data.key))
            for (const name in spies) compare(spies[name].count, name === data.signal ? 1 : 0, name)
        }

        function test_theRoleMarkOnlyWithARole() {
            const none = make({ item: anItem({}), page: root.clips })
            verify(!findChild(none, "role").visible)
            const owner = make({ item: anItem({}), page: root.clips, role: "owner" })
            verify(findChild(owner, "role").visible)
            compare(findChild(owner, "role").role, "owner")
        }

        function test_aLongNameWrapsAndTheValuesStayOnOneLine() {
            const inspector = make({ item: anItem({ name: "A very long name of a clip from the second day of the shoot, take four.mov",
                                                    modified: root.afternoon }),
                                    page: root.clips })
            verify(findChild(inspector, "name").lineCount > 1)
            for (const name of ["size", "kind", "modified"]) compare(findChild(inspector, name).lineCount, 1)
        }

        // A right-to-left name keeps to the title's leading edge, over the lines that follow it.
        function test_aRightToLeftNameLeadsLikeAnyOther() {
            const inspector = make({ item: anItem({ name: "\u05e9\u05dc\u05d5\u05dd.mov" }), page: root.clips })
            compare(findChild(inspector, "name").effectiveHorizontalAlignment, Text.AlignLeft)
        }
    }
}
