import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Places
import Pelk.TrayScenes

// The places' own pages measured on the settings page's frame (a column 8 in from the sides, 16
// below the top, 88 free under its last row): the support section's stack 16 apart (its header,
// "Show me around", the diagnostics panel, a divider, the legend closed) and its tour key; the
// gone-drive page's one quiet line with "Back"; and a support section taller than its window
// scrolling until its last row stands 88 above the window's foot.
Item {
    id: root
    width: 900
    height: 700

    SupportScene { id: scene; scene: "idle" }
    QtObject {
        id: standInPlaces
        property int tours: 0
        property int backs: 0
        function showMeAround() { tours += 1 }
        function backToFiles() { backs += 1 }
    }
    QtObject {
        id: standInLive
        readonly property QtObject diagnostics: scene.diagnostics
        readonly property QtObject agent: scene.agent
        readonly property QtObject transfers: scene.transfers
        readonly property QtObject safeguards: scene.safeguards
    }

    Component {
        id: supportOf
        SupportSection { places: standInPlaces; live: standInLive }
    }
    Component {
        id: goneOf
        GoneDrivePage { places: standInPlaces }
    }

    TestCase {
        name: "Places"
        when: windowShown

        function findNamed(item, name) {
            if (item.objectName === name) return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found) return found
            }
            return null
        }
        function yIn(page, item) { return item.mapToItem(page.contentItem, 0, 0).y }
        function xIn(page, item) { return item.mapToItem(page.contentItem, 0, 0).x }
        function make(component, w, h) {
            tryCompare(scene, "ready", true, 60000)
            const page = createTemporaryObject(component, root, { width: w, height: h })
            verify(page)
            waitForRendering(Frame.asked(page))
            return page
        }

        function test_theSupportStackInItsOrder16Apart() {
            const page = make(supportOf, 900, 700)
            const order = ["supportHeader", "showMeAround", "diagnosticsSlot", "supportDivider", "badgeLegend"]
            const items = order.map(name => findNamed(page, name))
            items.forEach((item, i) => verify(item && item.visible, order[i]))
            compare(xIn(page, items[0]), 8)
            compare(yIn(page, items[0]), 16)
            for (let i = 1; i < items.length; ++i) {
                compare(xIn(page, items[i]), 8, order[i])
                compare(yIn(page, items[i]), yIn(page, items[i - 1]) + items[i - 1].height + 16, order[i])
            }
            compare(items[0].width, 900 - 16)
            compare(items[0].titleText.text, "Support")
            compare(items[0].lineText.text, "These settings apply to this device only. Your team never sees them.")
            compare(items[0].symbol, "questionmark.circle")
            compare(items[0].lineSymbol, "laptopcomputer")
            compare(items[1].text, "Show me around")
            compare(items[3].height, 1)
            compare(items[3].width, 900 - 16)
            verify(!items[4].open)
            // The diagnostics panel is the scene's, its alert not asked for.
            const panel = items[2].item
            compare(panel.diagnostics, scene.diagnostics)
            verify(!panel.askingReconnect)
            compare(findNamed(panel, "title").text, "Support")
        }

        function test_showMeAroundStartsTheTour() {
            const page = make(supportOf, 900, 700)
            const key = findNamed(page, "showMeAround")
            const before = standInPlaces.tours
            mouseClick(key)
            compare(standInPlaces.tours, before + 1)
        }

        function test_theGonePageHoldsItsOneQuietLine() {
            const page = make(goneOf, 900, 700)
            const notice = findNamed(page, "goneNotice")
            compare(xIn(page, notice), 8)
            compare(yIn(page, notice), 16)
            compare(notice.width, 560)
            compare(notice.tone, "quiet")
            compare(findNamed(notice, "noticeText").text,
                    "That drive isn’t on this device any more. Your files weren’t touched.")
            const back = findNamed(notice, "noticeAction")
            verify(back.visible)
            compare(back.text, "Back")
            const before = standInPlaces.backs
            mouseClick(back)
            compare(standInPlaces.backs, before + 1)
            compare(page.identity, "gone")
        }

        // The legend open in a short window: the page scrolls, and at its end the legend's last row
        // stands 88 above the window's foot.
        function test_aSectionTallerThanItsWindowScrollsToItsLastRow() {
            const page = make(supportOf, 700, 360)
            const legend = findNamed(page, "badgeLegend")
            legend.open = true
            waitForRendering(Frame.asked(page))
            verify(page.contentHeight > page.height)
            page.contentY = page.contentHeight - page.height
            waitForRendering(Frame.asked(page))
            const bottom = legend.mapToItem(page, 0, legend.height).y
            compare(Math.round(bottom), page.height - 88)
        }
    }
}
