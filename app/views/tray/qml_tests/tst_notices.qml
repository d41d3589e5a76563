import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Tray

// The three notices: the reach line in each of its cases, the disk-room banner's tints and its
// absence, and the file manager extension notice with one line and with two.
Item {
    id: root
    width: 440
    height: 400

    Component { id: reachMaker; ReachLine { width: 424 } }
    Component { id: bannerMaker; DiskRoomBanner { width: 424 } }
    Component { id: noticeMaker; FinderExtensionNotice { width: 424 } }
    Component {
        id: cacheMaker
        QtObject { property string roomMessage: ""; property bool savesPaused: false }
    }
    Component {
        id: finderMaker
        QtObject {
            property int status: 0
            property var noticeLines: []
            property var calls: []
            function pressSettings() { calls = calls.concat(["pressSettings"]) }
        }
    }

    TestCase {
        name: "TrayNotices"
        when: windowShown

        function sameColour(a, b) {
            return Math.abs(a.r - b.r) < 1 / 255 && Math.abs(a.g - b.g) < 1 / 255 && Math.abs(a.b - b.b) < 1 / 255
        }
        function reach(fields) {
            const line = createTemporaryObject(reachMaker, root, { reach: TrayValues.reachLine(fields) })
            verify(line)
            return line
        }

        function test_reach_line_data() {
            return [
                { tag: "online", fields: { state: "online" }, shows: false },
                { tag: "unknown", fields: { state: "unknown" }, shows: false },
                { tag: "unreachable", fields: { state: "unreachable", seconds: 300, reason: "connect: network unreachable\nsecond line\nthird line\nfourth" },
                  shows: true, symbol: "exclamationmark.triangle.fill", tint: "signalWarning", signIn: false, reason: true, stale: false, primary: true },
                { tag: "session expired", fields: { state: "denied", refusal: "sessionExpired" },
                  shows: true, symbol: "exclamationmark.triangle.fill", tint: "signalDanger", signIn: true, reason: false, stale: false, primary: true },
                { tag: "another organisation", fields: { state: "denied", refusal: "notThisOrg" },
                  shows: true, symbol: "exclamationmark.triangle.fill", tint: "signalWarning", signIn: false, reason: false, stale: false, primary: true },
                { tag: "signed out", fields: { state: "denied", refusal: "signedOut" },
                  shows: true, symbol: "cloud", tint: "ink2", signIn: true, reason: false, stale: false, primary: false },
                { tag: "stale alone", fields: { state: "online", stale: "changes feed: 503", staleSeconds: 900 },
                  shows: true, headline: false, stale: true, signIn: false, reason: false },
            ]
        }
        function test_reach_line(data) {
            const line = reach(data.fields)
            compare(line.visible, data.shows)
            if (!data.shows) {
                compare(line.implicitHeight, 0)
                return
            }
            const headline = findChild(line, "headline")
            compare(headline.visible, data.headline !== false)
            if (data.headline !== false) {
                compare(findChild(line, "headlineSymbol").name, data.symbol)
                verify(sameColour(findChild(line, "headlineSymbol").color, line.Environment.palette[data.tint]))
                verify(sameColour(findChild(line, "headlineText").color,
                                  data.primary ? line.Environment.palette.ink : line.Environment.palette.ink2))
            }
            compare(findChild(line, "signIn").visible, data.signIn)
            const reason = findChild(line, "reason")
            compare(reason.visible, data.reason)
            if (data.reason) {
                waitForRendering(Frame.asked(line))
                verify(reason.height <= reason.font.pixelSize * 3, "two lines at most")
            }
            compare(findChild(line, "staleness").visible, data.stale)
            compare(findChild(line, "stale").visible, data.stale)
        }

        function test_sign_in_button() {
            const line = reach({ state: "denied", refusal: "sessionExpired" })
            const spy = createTemporaryObject(spyMaker, root, { target: line, signalName: "signIn" })
            mouseClick(findChild(line, "signIn"))
            compare(spy.count, 1)
        }
        Component { id: spyMaker; SignalSpy {} }

        function test_banner() {
            const cache = createTemporaryObject(cacheMaker, root)
            const banner = createTemporaryObject(bannerMaker, root, { cache: cache })
            verify(!banner.visible, "a room with no line draws nothing")
            cache.roomMessage = "Data is almost full: 6 GB free."
            verify(banner.visible)
            compare(findChild(banner, "line").text, "Data is almost full: 6 GB free.")
            verify(sameColour(findChild(banner, "symbol").color, banner.Environment.palette.signalWarning))
            cache.savesPaused = true
            verify(sameColour(findChild(banner, "symbol").color, banner.Environment.palette.signalDanger))
            const spy = createTemporaryObject(spyMaker, root, { target: banner, signalName: "freeUpSpace" })
            mouseClick(findChild(banner, "freeUp"))
            compare(spy.count, 1)
        }

        function test_finder_notice() {
            const finder = createTemporaryObject(finderMaker, root)
            const notice = createTemporaryObject(noticeMaker, root, { finder: finder })
            for (const status of [0, 1]) {
                finder.status = status
                verify(!notice.visible)
            }
            finder.status = 2
            finder.noticeLines = ["Turn on PELK DRIVE in Settings to get its right-click menu and badges in Files."]
            verify(notice.visible)
            compare(findChild(notice, "line").text, finder.noticeLines[0])
            verify(!findChild(notice, "second").visible)
            verify(sameColour(findChild(notice, "symbol").color, notice.Environment.palette.signalWarning))
            mouseClick(findChild(notice, "turnOn"))
            compare(finder.calls, ["pressSettings"])
            finder.noticeLines = [finder.noticeLines[0], "Don't see PELK DRIVE there? Quit PELK DRIVE and open it from your Applications folder."]
            verify(findChild(notice, "second").visible)
        }
    }
}
