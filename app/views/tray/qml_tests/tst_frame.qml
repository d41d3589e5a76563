import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Tray

// TrayFrame's column and its account menu: the parts at their places and sizes, the scroll view
// as tall as its content up to 440 with the footer always below the second rule, the content made
// afresh (and at its top) on each tab, the menu hung under the photo and only with one, Ctrl+O.
Item {
    id: root
    width: 440
    height: 1100

    // A body as tall as asked, counting how often one is made.
    property int bodiesMade: 0
    Component {
        id: body
        Rectangle {
            implicitHeight: root.bodyHeight
            color: "transparent"
            Component.onCompleted: root.bodiesMade += 1
        }
    }
    property real bodyHeight: 300

    Component {
        id: frameMaker
        TrayFrame {
            header: TrayHeader {
                account: TrayValues.account({ name: "Ada Lovelace", email: "ada@example.org" })
                canSignOut: true
            }
            content: body
        }
    }
    // A header that gives no photo to hang the menu from.
    Component {
        id: photolessFrame
        TrayFrame {
            header: Item {
                property Item photo: null
                property bool menuOpen: false
                property var account: TrayValues.account({})
                property var menuItems: []
                implicitHeight: 60
                signal toggleMenu()
                function run(command) {}
            }
            content: body
        }
    }
    Component { id: banner; Rectangle { implicitHeight: 40; color: "transparent" } }

    TestCase {
        name: "TrayFrame"
        when: windowShown

        function make(component, props) {
            const frame = createTemporaryObject(component || frameMaker, root, props || {})
            verify(frame)
            frame.Environment.reduceMotion = true
            waitForRendering(Frame.asked(frame))
            return frame
        }
        function yIn(frame, name) {
            const item = findChild(frame, name)
            verify(item, name)
            return item.mapToItem(frame, 0, 0).y
        }

        function init() { root.bodyHeight = 300; root.bodiesMade = 0 }

        function test_column() {
            const frame = make()
            compare(frame.width, 440)
            const header = frame.header
            compare(header.mapToItem(frame, 0, 0).y, 0)
            compare(header.width, 440)
            const topRule = findChild(frame, "topRule")
            compare(yIn(frame, "topRule"), header.height)
            compare(topRule.height, 1)
            compare(findChild(topRule, "line").x, 8)
            compare(findChild(topRule, "line").width, 424)
            // No alerts: the tab strip 12 under the rule and 12 above the scroll view.
            const tabsY = frame.tabs.mapToItem(frame, 0, 0).y
            compare(tabsY, header.height + 1 + 12)
            const scrollY = frame.scroll.mapToItem(frame, 0, 0).y
            compare(scrollY, tabsY + frame.tabs.height + 12)
            compare(frame.scroll.mapToItem(frame, 0, 0).x, 8)
            compare(frame.scroll.width, 424)
            // Content of 300: the scroll view is 300, then 8, the rule, 8 and the footer.
            compare(frame.scroll.height, 300)
            compare(yIn(frame, "bottomRule"), scrollY + 300 + 8)
            compare(frame.footer.mapToItem(frame, 0, 0).y, scrollY + 300 + 8 + 1 + 8)
            compare(frame.footer.button.x, 8)
            compare(frame.footer.button.width, 424)
            compare(frame.footer.height, frame.footer.button.height + 8)
            compare(frame.height, frame.footer.mapToItem(frame, 0, 0).y + frame.footer.height)
        }

        function test_alertsAboveTheTabs() {
            const frame = make()
            const before = frame.tabs.mapToItem(frame, 0, 0).y
            const alert = banner.createObject(null)
            frame.alerts = [alert]
            waitForRendering(Frame.asked(frame))
            const alerts = findChild(frame, "alerts")
            compare(alert.mapToItem(frame, 0, 0).x, 16)
            compare(alert.width, 408)
            compare(alert.mapToItem(frame, 0, 0).y, before)
            compare(frame.tabs.mapToItem(frame, 0, 0).y, before + 40 + 12)
            alert.destroy()
        }

        function test_scrollsPast440() {
            root.bodyHeight = 900
            const frame = make()
            compare(frame.scroll.height, 440)
            compare(frame.scroll.contentHeight, 900)
            const scrollBottom = frame.scroll.mapToItem(frame, 0, 0).y + 440
            compare(yIn(frame, "bottomRule"), scrollBottom + 8)
            // The footer stays below the second rule, inside the window, and opens the window.
            const footerY = frame.footer.mapToItem(frame, 0, 0).y
            compare(footerY, scrollBottom + 8 + 1 + 8)
            verify(footerY + frame.footer.height <= frame.height)
            const opened = createTemporaryObject(spyMaker, root, { target: frame, signalName: "openWindow" })
            mouseClick(frame.footer.button)
            compare(opened.count, 1)
            // A shorter content makes the window shorter.
            const tall = frame.height
            root.bodyHeight = 100
            compare(frame.scroll.height, 100)
            tryCompare(frame, "height", tall - 340)
        }

        function test_switchingTabsStartsTheContentAfresh() {
            root.bodyHeight = 900
            const frame = make()
            const first = frame.contentItem
            frame.scroll.contentY = 300
            compare(root.bodiesMade, 1)
            frame.tab = "drives"
            compare(root.bodiesMade, 2)
            verify(frame.contentItem !== first)
            compare(frame.scroll.contentY, 0)
            // The strip writes the same tab.
            mouseClick(frame.tabs.tabAt(3))
            compare(frame.tab, "trash")
            compare(root.bodiesMade, 3)
        }

        function test_menuHangsUnderThePhoto() {
            const frame = make()
            const photo = frame.header.photo
            const rect = photo.mapToItem(frame, 0, 0, photo.width, photo.height)
            mouseClick(photo)
            verify(frame.accountOpen)
            verify(frame.header.menuOpen)
            const menu = frame.menu
            verify(menu)
            compare(menu.width, 288)
            const at = menu.mapToItem(frame, 0, 0)
            compare(at.x, rect.x + rect.width - 288)
            compare(at.y, rect.y + rect.height + 4)
            compare(menu.parent.opacity, 1)     // reduce motion: no fade
            // The photo toggles it off again.
            mouseClick(photo)
            verify(!frame.accountOpen)
            compare(frame.menu, null)
        }

        function test_aClickOutsideTheMenuClosesIt() {
            const frame = make()
            mouseClick(frame.header.photo)
            verify(frame.menu)
            const opened = createTemporaryObject(spyMaker, root, { target: frame, signalName: "openWindow" })
            // On the footer: the click closes the menu and goes no further.
            mouseClick(frame, 100, frame.height - 20)
            verify(!frame.accountOpen)
            compare(frame.menu, null)
            compare(opened.count, 0)
        }

        function test_noPhotoNoMenu() {
            const frame = make(photolessFrame)
            frame.accountOpen = true
            verify(!frame.menuShown)
            compare(frame.menu, null)
            verify(!findChild(frame, "menuHitArea").enabled)
        }

        function test_menuMotion() {
            const frame = make()
            frame.Environment.reduceMotion = false
            mouseClick(frame.header.photo)
            const loader = findChild(frame, "menuLoader")
            // It scales from 0.97 about its top right as it fades in, then stands at full size.
            verify(loader.opacity < 1)
            compare(loader.transform[0].origin.x, 288)
            compare(loader.transform[0].origin.y, 0)
            verify(loader.transform[0].xScale >= 0.97 && loader.transform[0].xScale < 1)
            tryCompare(loader, "opacity", 1)
            compare(loader.transform[0].xScale, 1)
            // Escape closes it along the exit curve: it fades out before it goes.
            keyClick(Qt.Key_Escape)
            verify(!frame.accountOpen)
            verify(frame.menu !== null)
            tryCompare(loader, "active", false)
        }

        function test_ctrlOOpensTheWindowFromAnywhere() {
            const frame = make()
            const opened = createTemporaryObject(spyMaker, root, { target: frame, signalName: "openWindow" })
            frame.tabs.tabAt(1).forceActiveFocus()
            keySequence("Ctrl+O")
            compare(opened.count, 1)
        }
    }
    Component { id: spyMaker; SignalSpy {} }
}
