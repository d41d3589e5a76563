import QtQuick
import QtQuick.Controls
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Chrome

// The first-run window edge to edge: the film; the 80-point strip at the top that moves the window;
// the card, `cardWidth` wide on its glass, and the rail 24 below it (only with a marked step `at`),
// centred between 80-point margins until the card grows taller than that and the column scrolls;
// the window's chrome over all. Card and rail come in one after the other. The platform's focus
// halo is off in the whole room.
Item {
    id: room
    property var steps: []
    property string at
    property url film
    property real cardWidth: 400
    property Component card: null
    readonly property Item cardItem: cardSlot.item

    ControlStyle.noFocusEffect: true

    FRFilm {
        id: ground
        objectName: "film"
        anchors.fill: parent
        still: room.film
    }

    WindowDragHandle {
        objectName: "dragStrip"
        width: parent.width
        height: 80
    }

    Flickable {
        id: scroller
        objectName: "scroller"
        y: 80
        width: parent.width
        height: Math.max(0, parent.height - 80)
        contentWidth: width
        contentHeight: stack.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        Environment.glassBackdrop: ground

        Item {
            id: stack
            objectName: "stack"
            width: scroller.width
            readonly property real least: Math.max(0, room.height - 160)
            height: Math.max(least, column.implicitHeight) + 80

            Column {
                id: column
                objectName: "cardColumn"
                anchors.horizontalCenter: parent.horizontalCenter
                y: Math.max(0, (stack.least - implicitHeight) / 2)
                spacing: 24

                IslandIn {
                    id: cardIsland
                    objectName: "cardIsland"
                    index: 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: room.cardWidth
                    height: glass.implicitHeight
                    FRGlass {
                        id: glass
                        objectName: "glass"
                        Loader {
                            id: cardSlot
                            objectName: "cardSlot"
                            width: room.cardWidth
                            sourceComponent: room.card
                            focus: true
                        }
                    }
                }
                IslandIn {
                    objectName: "railIsland"
                    index: 1
                    visible: room.at !== ""
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: rail.implicitWidth
                    height: rail.implicitHeight
                    FRRail {
                        id: rail
                        objectName: "rail"
                        steps: room.steps
                        at: room.at
                    }
                }
            }
        }
    }

    WindowChrome {
        objectName: "windowChrome"
        anchors.fill: parent
    }
}
