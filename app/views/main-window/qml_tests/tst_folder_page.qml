import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow

// A folder page's top and bottom and its drop well: the header's picture and verbs at a drive's
// root and one level down, the help of "Open in Files" by the drive's mount, Share behind "Coming
// soon", the header's menu only with a drive; the foot repeating the line and the verbs; the
// well's two forms, its sentence while unmounted, its outline, its keys and the files of a drop.
Item {
    id: root
    width: 1000
    height: 700

    readonly property var live: recordedActions.make(false)
    readonly property var soon: recordedActions.make(true)
    readonly property var studio: ({ id: "d1", name: "Studio", mounted: true, image: "" })
    readonly property var away: ({ id: "d1", name: "Studio", mounted: false, image: "" })
    readonly property var film: [{ id: 3, name: "Film" }]

    function page(drive, trail) {
        return { drive: drive, trail: trail, title: trail.length > 0 ? trail[trail.length - 1].name : drive ? drive.name : "",
                 line: "3 items · 1.2 MB · 1 on this device" }
    }

    Component { id: headerOf; CalmHeader { width: 900; x: 20; y: 20; symbol: "film" } }
    Component { id: footOf; FolderFoot { width: 900; x: 20; y: 20 } }
    Component { id: wellOf; DropWell { x: 20; y: 20; width: 600; title: "Sound is empty"; line: "Drop files to copy them in" } }

    TestCase {
        name: "FolderPage"
        when: windowShown

        function init() { recordedActions.clear() }
        function sameColour(a, b) {
            return Math.abs(a.r - b.r) < 1 / 255 && Math.abs(a.g - b.g) < 1 / 255 && Math.abs(a.b - b.b) < 1 / 255
                && Math.abs(a.a - b.a) < 1 / 255
        }
        function cleanup() { fileDrag.leave() }

        function make(component, props) {
            const made = createTemporaryObject(component, root, props)
            verify(made)
            made.Environment.reduceMotion = true
            waitForRendering(Frame.asked(made))
            return made
        }
        // The help a key shows when hovered: its own, else its title.
        function helpOf(key) { return findChild(key, "tip").text }

        function test_theHeaderAtTheRootAndOneLevelDown_data() {
            return [
                { tag: "the drive's root", trail: [], picture: "drive", share: false },
                { tag: "a folder", trail: [{ id: 3, name: "Film" }], picture: "symbol", share: true },
                { tag: "two down", trail: [{ id: 3, name: "Film" }, { id: 4, name: "Clips" }], picture: "symbol", share: true },
            ]
        }
        function test_theHeaderAtTheRootAndOneLevelDown(data) {
            const header = make(headerOf, { page: page(root.studio, data.trail), act: root.live })
            compare(header.pageHeader.picture, data.picture)
            compare(findChild(header, "drivePicture").visible, data.picture === "drive")
            if (data.picture === "symbol") compare(findChild(findChild(header, "symbolTile"), "symbol").name, "film")
            compare(header.pageHeader.titleText.text, data.trail.length > 0 ? data.trail[data.trail.length - 1].name : "Studio")
            compare(header.pageHeader.lineText.text, "3 items · 1.2 MB · 1 on this device")
            verify(findChild(header, "openInFiles").visible)
            compare(findChild(header, "share").visible, data.share)
            verify(!findChild(header, "shareSoon").visible)
        }

        function test_openInFilesWarnsOfTheMountOnlyOverAnUnmountedDrive_data() {
            return [
                { tag: "not mounted", drive: root.away, help: "Mounts the drive first, then opens it in Files" },
                { tag: "mounted", drive: root.studio, help: "Open in Files" },
                { tag: "no drive", drive: null, help: "Open in Files" },
            ]
        }
        function test_openInFilesWarnsOfTheMountOnlyOverAnUnmountedDrive(data) {
            for (const trail of [[], root.film]) {
                const header = make(headerOf, { page: page(data.drive, trail), act: root.live })
                compare(helpOf(findChild(header, "openInFiles")), data.help)
            }
        }

        function test_theVerbsCallTheWindow() {
            const header = make(headerOf, { page: page(root.studio, root.film), act: root.live })
            const shared = createTemporaryObject(spyOf, header, { target: header, signalName: "share" })
            mouseClick(findChild(header, "openInFiles"))
            compare(recordedActions.calls, ["reveal shown"])
            mouseClick(findChild(header, "share"))
            compare(shared.count, 1)
            compare(recordedActions.calls, ["reveal shown"])
        }

        function test_shareComesLater() {
            const header = make(headerOf, { page: page(root.studio, root.film), act: root.soon })
            const shared = createTemporaryObject(spyOf, header, { target: header, signalName: "share" })
            verify(!findChild(header, "share").visible)
            const row = findChild(header, "shareSoon")
            verify(row.visible)
            compare(findChild(row, "soonTag").text, "Coming soon")
            verify(findChild(row, "soonTag").visible)
            const key = findChild(row, "soonShare")
            compare(key.title, "Share")
            verify(!key.enabled)
            compare(findChild(row, "soonTip").text, "Share links arrive in a later version. Nothing was shared.")
            mouseClick(key)
            compare(shared.count, 0)
            // At the root there is nothing to share, coming or not.
            const atRoot = make(headerOf, { page: page(root.studio, []), act: root.soon })
            verify(!findChild(atRoot, "shareSoon").visible)
            verify(!findChild(atRoot, "share").visible)
        }

        function test_theHeadersMenu_data() {
            return [
                { tag: "no drive", drive: null, trail: root.film, ids: [] },
                { tag: "the root", drive: root.studio, trail: [], ids: ["finder", "-settings", "settings"] },
                { tag: "a folder", drive: root.studio, trail: root.film, ids: ["finder", "share", "-settings", "settings"] },
            ]
        }
        function test_theHeadersMenu(data) {
            const header = make(headerOf, { page: page(data.drive, data.trail), act: root.live })
            compare(header.menuEntries.map(e => e.id), data.ids)
            mouseClick(header, 200, 30, Qt.RightButton)
            if (data.ids.length === 0) {
                wait(0)
                verify(!header.menu.opened)
                return
            }
            tryCompare(header.menu, "opened", true)
            header.menu.close()
            // Its Open in Files shows the folder, like the verb; its Share is the header's.
            const shared = createTemporaryObject(spyOf, header, { target: header, signalName: "share" })
            for (const entry of header.menuEntries) if (entry.id === "finder" || entry.id === "share") entry.run()
            compare(recordedActions.calls, ["reveal shown"])
            compare(shared.count, data.ids.indexOf("share") >= 0 ? 1 : 0)
        }

        function test_theFootRepeatsTheLineAndTheVerbs() {
            const foot = make(footOf, { page: page(root.away, root.film), act: root.live })
            compare(foot.lineText.text, "3 items · 1.2 MB · 1 on this device")
            verify(sameColour(foot.lineText.color, foot.Environment.palette.ink3))
            const open = findChild(foot, "openInFiles")
            compare(helpOf(open), "Mounts the drive first, then opens it in Files")
            verify(findChild(foot, "share").visible)
            // The verbs stand at the trailing end, at least 16 past the line.
            const verbs = foot.verbs
            compare(verbs.mapToItem(foot, 0, 0).x + verbs.width, foot.width)
            const gap = verbs.mapToItem(foot, 0, 0).x - (foot.lineText.x + foot.lineText.width)
            verify(gap >= 16 + 2 * 8, String(gap))
            const shared = createTemporaryObject(spyOf, foot, { target: foot, signalName: "share" })
            mouseClick(open)
            mouseClick(findChild(foot, "share"))
            compare(recordedActions.calls, ["reveal shown"])
            compare(shared.count, 1)
        }

        // The drop well.

        function test_theWellsTwoForms_data() {
            return [
                { tag: "big", big: true, symbol: "folder", buttons: true },
                { tag: "small", big: false, symbol: "square.and.arrow.down", buttons: false },
            ]
        }
        function test_theWellsTwoForms(data) {
            const well = make(wellOf, { big: data.big, act: root.live })
            compare(findChild(well, "symbol").name, data.symbol)
            compare(findChild(well, "buttons").visible, data.buttons)
            const content = well.content
            // 32 in from top and bottom, 24 from the sides, and the big one at least 320 high.
            compare(well.implicitHeight, Math.max(data.big ? 320 : 0, content.implicitHeight) + 64)
            compare(well.implicitWidth, content.implicitWidth + 48)
            compare(content.x, 24)
            compare(content.width, well.width - 48)
            if (data.big) verify(well.height >= 320)
            else compare(content.y, 32)
            const tile = findChild(well, "symbolTile")
            compare(tile.width, 56)
            compare(tile.height, 56)
        }

        function test_theWellsExplanationFollowsTheMount() {
            const well = make(wellOf, { mounted: true, act: root.live })
            const explanation = findChild(well, "explanation")
            compare(explanation.text, "Drop files to copy them in")
            well.mounted = false
            compare(explanation.text, "Drop files here and the drive mounts to take them")
            well.mounted = true
            compare(explanation.text, "Drop files to copy them in")
        }

        function test_theWellsKeys() {
            const well = make(wellOf, { act: root.live })
            const open = findChild(well, "openInFiles")
            verify(open.prominent)
            mouseClick(open)
            mouseClick(findChild(well, "copyFromDrive"))
            compare(recordedActions.calls, ["reveal shown", "chooseCopy"])
        }

        function test_aDropCopiesItsFilesInOnceIntoTheFolderShown_data() {
            return [
                { tag: "three local files", mounted: true,
                  urls: ["file:///tmp/a.mov", "file:///tmp/b%20c.wav", "file:///home/ada/d.pdf"],
                  calls: ["copyIn /tmp/a.mov,/tmp/b c.wav,/home/ada/d.pdf -> shown"] },
                { tag: "while not mounted", mounted: false, urls: ["file:///tmp/a.mov"], calls: ["copyIn /tmp/a.mov -> shown"] },
                { tag: "no file URL", mounted: true, urls: ["https://example.invalid/a.mov", "file://elsewhere/b.mov"], calls: [] },
            ]
        }
        function test_aDropCopiesItsFilesInOnceIntoTheFolderShown(data) {
            const well = make(wellOf, { mounted: data.mounted, act: root.live })
            const outline = findChild(well, "outline")
            verify(outline.visible)
            compare(outline.border.width, 2)
            compare(outline.border.color.a, 0)
            fileDrag.enter(well, 300, 100, data.urls)
            verify(well.targeted)
            verify(sameColour(outline.border.color, well.Environment.palette.focusColor))
            // Accepted at once, before anything is copied.
            compare(fileDrag.drop(), Qt.CopyAction)
            compare(recordedActions.calls, [])
            verify(!well.targeted)
            compare(outline.border.color.a, 0)
            wait(0)
            compare(recordedActions.calls, data.calls)
        }

        function test_aDragThatLeavesCopiesNothing() {
            const well = make(wellOf, { act: root.live })
            const outline = findChild(well, "outline")
            const before = Qt.rect(outline.x, outline.y, outline.width, outline.height)
            fileDrag.enter(well, 300, 100, ["file:///tmp/a.mov"])
            verify(well.targeted)
            compare(Qt.rect(outline.x, outline.y, outline.width, outline.height), before)
            fileDrag.leave()
            verify(!well.targeted)
            compare(outline.border.color.a, 0)
            wait(0)
            compare(recordedActions.calls, [])
        }
    }

    Component { id: spyOf; SignalSpy {} }
}
