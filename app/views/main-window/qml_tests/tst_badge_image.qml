import QtQuick
import QtTest
import Pelk.Design
import Pelk.MainWindow

// A badge's picture: the filled discs in their tint with the ink's symbol, faint with a wedge and a
// white symbol under a progress; the outlined ones in the light colours even in the dark, the same
// with a progress; every measure scaled down with the side.
Item {
    id: root
    width: 200
    height: 200

    Item { id: lightHost; Environment.appearance: Environment.Light }
    Item { id: darkHost; Environment.appearance: Environment.Dark }
    Component { id: imageOf; BadgeImage {} }

    TestCase {
        name: "BadgeImage"
        when: windowShown

        function make(host, props) {
            const image = createTemporaryObject(imageOf, host, props)
            verify(image)
            return image
        }
        function part(image, form, name) { return findChild(findChild(image, form), name) }
        function sameColour(a, b) {
            return Math.abs(a.r - b.r) < 1 / 255 && Math.abs(a.g - b.g) < 1 / 255 && Math.abs(a.b - b.b) < 1 / 255
                && Math.abs(a.a - b.a) < 1 / 255
        }

        function test_filled_discs_in_their_tint_and_ink_data() {
            return [
                { tag: "kept offline", badge: "pinned", tint: "residencyKeptOffline", ink: "residencyKeptOfflineInk", symbol: "checkmark" },
                { tag: "downloading", badge: "downloading", tint: "residencyDownloading", ink: "residencyDownloadingInk", symbol: "arrow.down" },
                { tag: "uploading", badge: "uploading", tint: "transferUploading", ink: "transferUploadingInk", symbol: "arrow.up" },
                { tag: "failed", badge: "failed", tint: "transferFailed", ink: "transferFailedInk", symbol: "exclamationmark.triangle" },
                { tag: "in use", badge: "inUse", tint: "activityInUse", ink: "activityInUseInk", symbol: "lock" },
                { tag: "another device", badge: "remoteUpload", tint: "transferUploading", ink: "transferUploadingInk", symbol: "arrow.up" },
            ]
        }
        function test_filled_discs_in_their_tint_and_ink(data) {
            for (const host of [lightHost, darkHost]) {
                const image = make(host, { badge: data.badge })
                const palette = host.Environment.palette
                verify(!findChild(image, "outlined").visible)
                verify(sameColour(part(image, "filled", "disc").color, palette[data.tint]))
                compare(part(image, "filled", "disc").opacity, 1)
                verify(!part(image, "filled", "wedge").visible)
                verify(sameColour(part(image, "filled", "rim").border.color, Qt.rgba(1, 1, 1, 1)))
                compare(part(image, "filled", "rim").border.width, 2)
                compare(part(image, "filled", "symbol").name, data.symbol)
                verify(sameColour(part(image, "filled", "symbol").color, palette[data.ink]))
                fuzzyCompare(part(image, "filled", "symbol").width, 22 * 4 / 3, 1e-9)
            }
        }

        function test_a_progress_fades_the_disc_under_a_wedge_data() {
            return [
                { tag: "none yet", progress: 0, wedge: false },
                { tag: "a quarter", progress: 0.25, wedge: true },
                { tag: "past the end", progress: 1.5, wedge: true },
            ]
        }
        function test_a_progress_fades_the_disc_under_a_wedge(data) {
            const image = make(darkHost, { badge: "downloading", progress: data.progress })
            compare(part(image, "filled", "disc").opacity, 0.4)
            compare(part(image, "filled", "wedge").visible, data.wedge)
            compare(image.fraction, Math.min(data.progress, 1))
            verify(sameColour(part(image, "filled", "symbol").color, Qt.rgba(1, 1, 1, 1)))
        }

        function test_outlined_badges_keep_their_light_colours_data() {
            return [
                { tag: "on this device", badge: "cached", tint: "residencyOnThisMac", symbol: "checkmark" },
                { tag: "online only", badge: "cloud", tint: "residencyOnlineOnly", symbol: "cloud" },
            ]
        }
        function test_outlined_badges_keep_their_light_colours(data) {
            const light = lightHost.Environment.palette[data.tint]
            verify(!sameColour(light, darkHost.Environment.palette[data.tint]))
            for (const progress of [undefined, 0.5]) {
                const image = make(darkHost, { badge: data.badge, progress: progress })
                verify(findChild(image, "outlined").visible)
                verify(!findChild(image, "filled").visible)
                verify(sameColour(part(image, "outlined", "disc").color, Qt.rgba(1, 1, 1, 1)))
                verify(sameColour(part(image, "outlined", "disc").border.color, light))
                compare(part(image, "outlined", "disc").border.width, 4)
                verify(sameColour(part(image, "outlined", "symbol").color, light))
                compare(part(image, "outlined", "symbol").name, data.symbol)
                fuzzyCompare(part(image, "outlined", "symbol").width, 20 * 4 / 3, 1e-9)
            }
        }

        function test_every_measure_scales_with_the_side() {
            const filled = make(lightHost, { badge: "failed", width: 14, height: 14 })
            fuzzyCompare(part(filled, "filled", "rim").border.width, 0.7, 1e-9)
            fuzzyCompare(part(filled, "filled", "disc").width, 14 - 0.7, 1e-9)
            fuzzyCompare(part(filled, "filled", "symbol").width, 22 * 0.35 * 4 / 3, 1e-9)
            const outlined = make(lightHost, { badge: "cloud", width: 14, height: 14 })
            fuzzyCompare(part(outlined, "outlined", "disc").border.width, 4 * 0.35, 1e-9)
            fuzzyCompare(part(outlined, "outlined", "symbol").width, 20 * 0.35 * 4 / 3, 1e-9)
        }
    }
}
