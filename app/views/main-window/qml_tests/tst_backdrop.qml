import QtQuick
import QtTest
import Pelk.Design
import Pelk.MainWindow

// The window's backdrop: pitch under the player whatever the settings, the opaque ground with
// reduce transparency, else the glass tint with the shade over it (clear in light); and the
// window it stands behind translucent only while the glass shows.
Item {
    id: root
    width: 200
    height: 200

    Component { id: backdropOf; Backdrop { anchors.fill: parent } }
    Component { id: windowOf; Window { width: 100; height: 100; color: "white" } }

    TestCase {
        name: "Backdrop"
        when: windowShown

        function rgba(grey, alpha) { return Qt.rgba(grey, grey, grey, alpha) }
        function sameColour(a, b) {
            return Math.abs(a.r - b.r) < 1 / 255 && Math.abs(a.g - b.g) < 1 / 255 && Math.abs(a.b - b.b) < 1 / 255
                && Math.abs(a.a - b.a) < 1 / 255
        }

        function test_whatLiesBehind_data() {
            const rows = []
            for (const dark of [false, true]) {
                const ground = dark ? 0.0314 : 0.9804
                const a = dark ? " dark" : " light"
                rows.push({ tag: "the player" + a, dark: dark, cinema: true, reduce: false, still: false,
                            shows: "pitch", fill: rgba(0.0863, 1), shade: null })
                rows.push({ tag: "the player with reduce transparency" + a, dark: dark, cinema: true, reduce: true, still: true,
                            shows: "pitch", fill: rgba(0.0863, 1), shade: null })
                rows.push({ tag: "reduce transparency" + a, dark: dark, cinema: false, reduce: true, still: true,
                            shows: "canvas", fill: rgba(ground, 1), shade: null })
                rows.push({ tag: "still" + a, dark: dark, cinema: false, reduce: false, still: true,
                            shows: "still", fill: rgba(ground, 0.72), shade: rgba(ground, dark ? 0.48 : 0) })
                rows.push({ tag: "glass" + a, dark: dark, cinema: false, reduce: false, still: false,
                            shows: "glass", fill: rgba(ground, 0.72), shade: rgba(ground, dark ? 0.48 : 0) })
            }
            return rows
        }
        function test_whatLiesBehind(data) {
            const backdrop = createTemporaryObject(backdropOf, root, { cinema: data.cinema })
            backdrop.Environment.appearance = data.dark ? Environment.Dark : Environment.Light
            backdrop.Environment.reduceTransparency = data.reduce
            backdrop.Environment.motionStill = data.still
            compare(backdrop.shows, data.shows)
            const fill = findChild(backdrop, "fill")
            verify(sameColour(fill.color, data.fill), String(fill.color))
            compare(fill.width, root.width)
            compare(fill.height, root.height)
            const shade = findChild(backdrop, "shade")
            compare(shade.visible, data.shade !== null)
            if (data.shade !== null) {
                verify(Math.abs(shade.color.a - data.shade.a) < 1 / 255, String(shade.color.a))
                if (data.shade.a > 0) verify(Math.abs(shade.color.r - data.shade.r) < 1 / 255)
            }
        }

        function test_theWindowIsTranslucentOnlyUnderTheGlass() {
            const window = createTemporaryObject(windowOf, root)
            const backdrop = createTemporaryObject(backdropOf, root, { window: window })
            backdrop.Environment.appearance = Environment.Dark
            compare(window.color.a, 0)
            backdrop.Environment.motionStill = true
            compare(window.color.a, 0)
            backdrop.cinema = true
            verify(sameColour(window.color, Qt.rgba(0.0863, 0.0863, 0.0863, 1)))
            backdrop.cinema = false
            backdrop.Environment.reduceTransparency = true
            verify(sameColour(window.color, Qt.rgba(0.0314, 0.0314, 0.0314, 1)))
            backdrop.Environment.reduceTransparency = false
            compare(window.color.a, 0)
        }
    }
}
