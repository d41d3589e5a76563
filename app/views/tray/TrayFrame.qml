import QtQuick
import QtQuick.Templates as T
import Pelk.Design
import Pelk.Tray

// The tray's skeleton, whatever tab shows, in a column 440 wide: the header, a rule, the alerts (16
// in from the sides) over the tab strip, 12 apart with 12 above and below; the selected tab's
// content in a scroll view 8 in from the sides and 8 above the rule, as tall as the content up to
// 440 and scrolling past that; a rule and, 8 below it, the footer that opens the main window.
// Switching tabs makes the content afresh, so a scrolled list comes back at its top. Over the
// column hangs the account menu: shown while `accountOpen` and the header gives a photo, with its
// right edge under the photo's and its top 4 below it; a click anywhere outside it closes it. It
// opens and closes with the photo on the 0.28 s spring, scaling from 0.97 about its top right as it
// fades; a choice, Escape or a click outside close it along the 0.12 s exit curve; with reduce
// motion it comes and goes at once.
//
// `header` is a TrayHeader (or any item with the same `photo`, `menuOpen`, `account`,
// `menuItems`, `toggleMenu` and `run`); `alerts` are items; `content` a component.
Item {
    id: frame
    property Item header
    property string tab: "activity"
    property var counts: ({})
    default property alias alerts: alertColumn.data
    property Component content
    property bool accountOpen: false
    readonly property bool reduceMotion: Environment.reduceMotion
    readonly property alias scroll: scroll
    readonly property alias tabs: tabs
    readonly property alias contentItem: body.item
    readonly property alias footer: footer
    readonly property Item menu: menuLoader.item
    signal openWindow()

    // The photo's rectangle in the frame, or null without one. It is read again whenever the
    // header is laid out anew.
    readonly property var anchor: {
        const photo = header ? header.photo : null
        if (!photo) return null
        void (header.width + header.height + photo.x + photo.y + photo.width + photo.height + headerSlot.y)
        return photo.mapToItem(frame, 0, 0, photo.width, photo.height)
    }
    readonly property bool menuShown: accountOpen && anchor !== null

    function closeMenu() {
        menuMotion.exit = true
        accountOpen = false
    }

    width: 440
    implicitWidth: 440
    implicitHeight: column.implicitHeight
    height: implicitHeight

    function adoptHeader() {
        if (!header) return
        header.parent = headerSlot
        header.width = Qt.binding(function() { return headerSlot.width })
    }
    onHeaderChanged: adoptHeader()
    Component.onCompleted: adoptHeader()
    Binding { target: frame.header; property: "menuOpen"; value: frame.accountOpen; when: frame.header !== null }
    Connections {
        target: frame.header
        ignoreUnknownSignals: true
        function onToggleMenu() {
            menuMotion.exit = false
            frame.accountOpen = !frame.accountOpen
        }
    }
    onTabChanged: {
        body.active = false
        scroll.contentY = 0
        body.active = true
    }

    Column {
        id: column
        width: 440

        Item {
            id: headerSlot
            objectName: "headerSlot"
            width: 440
            height: frame.header ? frame.header.implicitHeight : 0
        }
        TrayRule { objectName: "topRule"; width: 440 }
        Item {
            objectName: "alertsAndTabs"
            width: 440
            height: stack.implicitHeight + 24
            Column {
                id: stack
                y: 12
                width: 440
                spacing: 12
                Column {
                    id: alertColumn
                    objectName: "alerts"
                    x: 16
                    width: 440 - 32
                    // Always shown: the stack leaves it out while it is empty, since it is 0 high
                    // then. Hidden while empty, it hid its alerts too, so none could ever make it
                    // tall again: an alert shown later took no room and was not there to be read.
                    onChildrenChanged: {
                        for (let i = 0; i < children.length; ++i) children[i].width = Qt.binding(() => alertColumn.width)
                    }
                }
                TrayTabs {
                    id: tabs
                    width: 440
                    selection: frame.tab
                    counts: frame.counts
                    onSelectionChanged: frame.tab = selection
                }
            }
        }
        Item {
            objectName: "scrollArea"
            width: 440
            height: scroll.height + 8
            Flickable {
                id: scroll
                objectName: "scroll"
                x: 8
                width: 440 - 16
                height: Math.min(contentHeight, 440)
                contentWidth: width
                contentHeight: body.item ? body.item.implicitHeight : 0
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                T.ScrollBar.vertical: TrayScrollBar {}
                Loader {
                    id: body
                    width: scroll.width
                    sourceComponent: frame.content
                }
            }
        }
        TrayRule { objectName: "bottomRule"; width: 440 }
        Item { width: 440; height: 8 }
        TrayFooter {
            id: footer
            width: 440
            onOpen: frame.openWindow()
        }
    }

    // The account menu over the column.
    MouseArea {
        objectName: "menuHitArea"
        anchors.fill: parent
        visible: menuLoader.active
        enabled: frame.menuShown
        acceptedButtons: Qt.AllButtons
        onPressed: frame.closeMenu()
    }
    // The menu's appearance, 0 gone to 1 shown: the spring both ways from the photo, the exit
    // curve when a choice, Escape or a click outside closes it.
    QtObject {
        id: menuMotion
        property bool exit: false
        property real shown: frame.menuShown ? 1 : 0
        Behavior on shown {
            enabled: !frame.reduceMotion
            NumberAnimation {
                duration: Tokens.duration(menuMotion.exit ? "motionPopoverOut" : "motionPopoverIn")
                easing: Tokens.easing(menuMotion.exit ? "motionPopoverOut" : "motionPopoverIn")
            }
        }
    }
    Loader {
        id: menuLoader
        objectName: "menuLoader"
        active: frame.anchor !== null && (frame.menuShown || menuMotion.shown > 0)
        x: frame.anchor ? frame.anchor.x + frame.anchor.width - 288 : 0
        y: frame.anchor ? frame.anchor.y + frame.anchor.height + 4 : 0
        opacity: menuMotion.shown
        transform: Scale {
            origin.x: 288
            origin.y: 0
            xScale: 0.97 + 0.03 * menuMotion.shown
            yScale: xScale
        }
        sourceComponent: AccountMenu {
            objectName: "accountMenu"
            account: frame.header ? frame.header.account : TrayValues.account({})
            items: frame.header ? frame.header.menuItems : []
            enabled: frame.menuShown
            onClose: frame.closeMenu()
            onChosen: (command) => { if (frame.header) frame.header.run(command) }
        }
    }
}
