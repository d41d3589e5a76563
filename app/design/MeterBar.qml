import QtQuick
import Pelk.Design

// A thin bar, 4 high: a capsule well as its track and a `tint` capsule filled to `fraction`
// (clamped; NaN and +inf fill it, -inf empties it). While `live`, with reduce motion off and a
// fill wider than 8, a 16-wide white band (45 % at its middle) sweeps across the fill every 1.8 s,
// redrawn on every frame: its offset is x = (p / 1.8) x (fill + 16) - 16 from the fill's leading
// edge, p being `now()` (seconds since 1 January 2001) modulo 1.8, so every live bar moves in step.
// The band is drawn as the fill capsule's own gradient, so the capsule clips it. Changes show at
// once. `barWidth` below 0 takes the width offered.
Item {
    id: bar
    property real fraction: 0
    property color tint: Environment.palette.ink
    property bool live: false
    property real barWidth: -1
    // The clock the band follows, in seconds since 1 January 2001 (tests set their own).
    property var now: function() { return Date.now() / 1000 - 978307200 }

    readonly property real fill: {
        const w = width
        const f = fraction
        if (isNaN(f) || f >= 1) return w
        if (f < 0) return 0
        return w * f
    }
    readonly property bool sheenRuns: live && !Environment.reduceMotion && fill > 8
    // The band's offset from the fill's leading edge, read from the clock on every frame.
    property real sheenX: -16
    readonly property alias frames: ticks.currentFrame

    implicitHeight: 4
    height: 4
    width: barWidth >= 0 ? barWidth : implicitWidth

    Accessible.role: Accessible.ProgressBar
    Accessible.name: Labels.meterPercentText(fraction)

    function sheenAt(seconds) {
        const p = ((seconds % 1.8) + 1.8) % 1.8
        return (p / 1.8) * (fill + 16) - 16
    }
    // The band's white at position `at` of the fill (0 leading, 1 trailing): clear at its edges,
    // 0.45 in its middle.
    function bandAlpha(at) {
        const d = Math.abs(at * fill - (sheenX + 8))
        return d >= 8 ? 0 : 0.45 * (1 - d / 8)
    }

    Well { anchors.fill: parent; radius: Tokens.metrics.capsule }
    Rectangle {
        objectName: "fill"
        width: bar.fill
        height: parent.height
        radius: height / 2
        color: bar.tint
    }
    Rectangle {
        id: sheen
        objectName: "sheen"
        visible: bar.sheenRuns
        width: bar.fill
        height: parent.height
        radius: height / 2
        readonly property real lead: Math.max(0, Math.min(1, bar.sheenX / Math.max(bar.fill, 1)))
        readonly property real middle: Math.max(0, Math.min(1, (bar.sheenX + 8) / Math.max(bar.fill, 1)))
        readonly property real trail: Math.max(0, Math.min(1, (bar.sheenX + 16) / Math.max(bar.fill, 1)))
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, bar.bandAlpha(0)) }
            GradientStop { position: sheen.lead; color: Qt.rgba(1, 1, 1, bar.bandAlpha(sheen.lead)) }
            GradientStop { position: sheen.middle; color: Qt.rgba(1, 1, 1, bar.bandAlpha(sheen.middle)) }
            GradientStop { position: sheen.trail; color: Qt.rgba(1, 1, 1, bar.bandAlpha(sheen.trail)) }
            GradientStop { position: 1; color: Qt.rgba(1, 1, 1, bar.bandAlpha(1)) }
        }
    }
    FrameAnimation {
        id: ticks
        running: bar.sheenRuns
        onTriggered: bar.sheenX = bar.sheenAt(bar.now())
    }
    onSheenRunsChanged: if (sheenRuns) sheenX = sheenAt(now())
}
