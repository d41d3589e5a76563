import QtQuick
import Qt5Compat.GraphicalEffects
import Pelk.Design
import Pelk.Updates

// The picture at the top of a card: a symbol in a 64-point frame on a radius-16 satin key cap when
// `symbol` is given (it wins over the image), else the drive picture in a 128-point frame with a
// soft shadow 8 below. A celebrating hero lands: invisible at 0.92 of its size until, 0.2 s after
// it comes on screen, the landing spring brings it to full size and opacity; under reduce motion or
// the still flag it is simply shown. It lands once; the picture is hidden from assistive tools.
Item {
    id: hero
    property url image
    property string symbol
    property bool celebrate: false
    property bool landed: false
    readonly property bool immediate: Environment.reduceMotion || Environment.motionStill
    readonly property bool shown: landed || !celebrate || immediate
    // How far the landing has come; the spring may pass 1 on its way to rest.
    property real landing: 0
    onLandingChanged: if (landing > 0) landed = true
    readonly property real progress: shown && !landingRun.running ? 1 : landing
    readonly property real side: symbol !== "" ? 64 : 128

    implicitWidth: side
    implicitHeight: side
    width: side
    height: side
    Accessible.ignored: true

    Item {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        scale: 0.92 + 0.08 * hero.progress
        opacity: Math.min(1, Math.max(0, hero.progress))

        SatinKey {
            objectName: "cap"
            visible: hero.symbol !== ""
            anchors.fill: parent
            radius: 16
        }
        Symbol {
            objectName: "symbol"
            visible: hero.symbol !== ""
            anchors.centerIn: parent
            name: hero.symbol
            color: hero.Environment.palette.ink
            font.family: Tokens.textStyle("title").family
            font.pixelSize: Tokens.textStyle("title").pixelSize
            font.weight: Font.Light
        }
        DropShadow {
            objectName: "shadow"
            visible: hero.symbol === ""
            anchors.fill: art
            source: art
            horizontalOffset: 0
            verticalOffset: 8
            radius: 16
            samples: 33
            color: Qt.rgba(0, 0, 0, 0.35)
        }
        UpdateDriveArt {
            id: art
            objectName: "art"
            visible: hero.symbol === ""
            anchors.fill: parent
            image: hero.image
        }
    }

    SequentialAnimation {
        id: landingRun
        objectName: "landingRun"
        // The 0.2 s wait holds `landing` at 0 rather than pausing: a lone pause is timed by a plain
        // timer instead of the animation clock, so it would not follow that clock when it runs
        // slower or faster than the wall (a test's clock, an accessibility slow-down).
        NumberAnimation { target: hero; property: "landing"; from: 0; to: 0; duration: 200 }
        NumberAnimation {
            target: hero
            property: "landing"
            from: 0
            to: 1
            duration: Tokens.duration("motionCelebrate")
            easing: Tokens.easing("motionCelebrate")
        }
    }
    Component.onCompleted: if (celebrate && !immediate) landingRun.start()
}
