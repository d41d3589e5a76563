import QtQuick
import Pelk.Design

// A thin bar, 4 high: a capsule well as its track and a `tint` capsule filled to `fraction`
// (clamped; NaN and +inf fill it, -inf empties it). While `live`, with reduce motion off and a
// fill wider than 8, a 16-wide white band (45 % at its middle) crosses the fill every 1.8 s, its
// place a pure function of the clock so all live bars move in step. Changes show at once.
// `barWidth` below 0 takes the width offered.
Item {
    id: bar
    property real fraction: 0
    property color tint: Environment.palette.ink
    property bool live: false
    property real barWidth: -1
    readonly property real fill: {
        const w = width
        const f = fraction
        if (isNaN(f) || f >= 1) return w
        if (f < 0) return 0
        return w * f
    }
    readonly property bool sheenRuns: live && !Environment.reduceMotion && fill > 8
    // Seconds since 1 January 2001, the clock the band follows.
    property real clock: 0

    implicitHeight: 4
    height: 4
    width: barWidth >= 0 ? barWidth : implicitWidth

    Accessible.role: Accessible.ProgressBar
    Accessible.name: Labels.meterPercentText(fraction)

    Well { anchors.fill: parent; radius: Tokens.metrics.capsule }
    Rectangle {
        id: filled
        objectName: "fill"
        width: bar.fill
        height: parent.height
        radius: height / 2
        color: bar.tint
        clip: true
        Rectangle {
            objectName: "sheen"
            visible: bar.sheenRuns
            width: 16
            height: parent.height
            x: ((bar.clock % 1.8) / 1.8) * (bar.fill + 16) - 16
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0) }
                GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.45) }
                GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0) }
            }
        }
    }
    Timer {
        running: bar.sheenRuns
        repeat: true
        interval: 16
        triggeredOnStart: true
        onTriggered: bar.clock = Date.now() / 1000 - 978307200
    }
}
