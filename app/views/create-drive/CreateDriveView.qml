import QtQuick
import QtQuick.Controls
import Pelk.Design
import Pelk.FirstRun
import Pelk.MainWindow
import Pelk.MainWindow.Chrome

// The new-drive sheet over the whole area it is given, back to front: the backdrop film, the drag
// strip, the stage at the leading edge (its side and the landing's drop worked out from the size),
// the step column (the card for the phase on glass, 400 wide, 48 from the trailing edge, 104 from
// the top and 80 from the bottom, scrolled without indicators when it does not fit) and the close
// key, always dark, at the top-trailing corner. While landing the film, the column and the close key
// fade out on the glide motion, then the journey is told the landing is over. `view` and `journey`
// are a CreateDriveJourney's (pictures hand a plain view and no journey).
Item {
    id: sheet
    objectName: "createDriveSheet"
    property var view: ({})
    property QtObject journey: null
    property url film: FirstRunValues.filmStill
    readonly property bool motionOff: Environment.reduceMotion || Environment.motionStill
    readonly property bool landing: journey ? journey.landing : false
    readonly property int railSlot: view.context ? view.context.railSlot : 0
    // The geometry: the art's side, the stage's width and the drop to the rail row.
    readonly property real side: Math.min(height * 0.4, 320)
    readonly property real spare: width - 496
    readonly property real stageWidth: Math.max(spare, 0) + 48
    readonly property point drop: Qt.point(52 - (spare + 48) * 0.5,
                                           railSlot * 44 + 112 + side * 0.05 - (height * 0.5 - 32))

    Accessible.role: Accessible.Dialog
    Accessible.name: "New drive"
    ControlStyle.noFocusEffect: true

    // The landing starts when the made drive is listed, or as the sheet comes up already so. It
    // starts after the view that says so has been taken in: the journey gives a new view as the
    // landing begins, and one given while the last is still being taken in is dropped.
    readonly property bool landsNow: view.landsNow === true
    function beginLanding() { if (landsNow && journey) journey.beginLanding(motionOff) }
    onLandsNowChanged: if (landsNow) Qt.callLater(beginLanding)
    Component.onCompleted: beginLanding()
    onLandingChanged: if (landing) landingClock.restart()
    Timer {
        // The landing's animation is logically complete after the glide.
        id: landingClock
        objectName: "landingClock"
        interval: CDMotion.glide
        onTriggered: if (sheet.journey) sheet.journey.landed()
    }

    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true }

    FRFilm {
        objectName: "film"
        anchors.fill: parent
        still: sheet.film
        opacity: sheet.landing ? 0 : 1
        Behavior on opacity { enabled: !sheet.motionOff; NumberAnimation { duration: CDMotion.glide } }
    }
    WindowDragHandle {
        width: parent.width
        height: 80
    }
    CDStage {
        objectName: "stage"
        width: sheet.stageWidth
        height: sheet.height
        caption: sheet.view.caption || ({ title: "", placeholder: true, line: "", label: "" })
        colour: sheet.view.colour || "Pitch"
        busy: sheet.view.busy === true
        made: sheet.view.phase ? sheet.view.phase.kind === "created" : false
        captionShown: sheet.view.phase ? sheet.view.phase.kind !== "notAllowed" && sheet.view.phase.kind !== "loading" : false
        side: sheet.side
        landing: sheet.landing
        drop: sheet.drop
    }
    Flickable {
        id: column
        objectName: "stepColumn"
        width: 400
        x: sheet.width - 48 - width
        y: 104
        height: Math.min(stepCard.implicitHeight, Math.max(0, sheet.height - 104 - 80))
        contentWidth: width
        contentHeight: stepCard.implicitHeight
        interactive: contentHeight > height
        clip: interactive
        boundsBehavior: Flickable.StopAtBounds
        opacity: sheet.landing ? 0 : 1
        Behavior on opacity { enabled: !sheet.motionOff; NumberAnimation { duration: CDMotion.glide } }
        // The island fills its glass to itself, so the card's height is the island's: it grows and
        // shrinks with the step shown.
        IslandIn {
            index: 0
            width: column.width
            height: stepCard.implicitHeight
            FRGlass {
                CDStepCard {
                    id: stepCard
                    width: column.width
                    view: sheet.view
                    journey: sheet.journey
                }
            }
        }
    }
    Item {
        objectName: "closeKey"
        anchors.top: parent.top
        anchors.right: parent.right
        width: closeKey.implicitWidth + 32
        height: closeKey.implicitHeight + 32
        opacity: sheet.landing ? 0 : 1
        Environment.appearance: Environment.Dark
        FRQuiet {
            id: closeKey
            x: 16
            y: 16
            title: "Close"
            symbol: "xmark"
            Accessible.name: "Close New drive"
            onRun: if (sheet.journey) sheet.journey.close()
        }
        Behavior on opacity { enabled: !sheet.motionOff; NumberAnimation { duration: CDMotion.glide } }
    }
}
