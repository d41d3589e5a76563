import QtQuick
import QtTest
import Pelk.Design
import Pelk.MainWindow

// The poster against a recording provider: only local clips and stills are asked for, once per
// identity; the placeholder shows only until the first answer; the picture held stays until the
// next lands; the letterbox follows the picture's shape.
Item {
    id: root
    width: 400
    height: 400

    PreviewService { id: service; source: "/mnt/Cuts/Day 1" }
    Item { id: host; anchors.fill: parent; ViewEnvironment.previews: service }
    Item { id: lightHost; Environment.appearance: Environment.Light }
    Item { id: darkHost; Environment.appearance: Environment.Dark }
    Component { id: posterOf; Poster { width: 64; height: 36 } }
    Component { id: unlitOf; UnlitField { width: 64; height: 36 } }

    TestCase {
        name: "Poster"
        when: windowShown

        function item(fields) {
            return MainWindowValues.item(Object.assign({ id: 1, name: "take.mov", size: 10, badge: "pinned",
                                                         residencyUnknown: false }, fields))
        }
        function make(fields, props) {
            const p = createTemporaryObject(posterOf, host, Object.assign({ item: item(fields) }, props || {}))
            verify(p)
            return p
        }
        function glyphSymbol(p) { return findChild(findChild(p, "glyph"), "glyphSymbol").name }

        // Each test its own source, so no picture comes from the engine's cache of an earlier one.
        property int round: 0
        function init() { service.source = "/mnt/Cuts/Day " + (++round) }
        function cleanup() { posters.reset() }

        function test_localClipShowsThePlaceholderUntilItsPicture() {
            const p = make({})
            compare(p.showing, "placeholder")
            verify(findChild(p, "placeholder").visible)
            posters.awaitRequests(1)
            compare(posters.ids[0], service.posterUrl(p.item).toString().slice("image://poster/".length))
            compare(p.showing, "placeholder")
            posters.answer(0, 160, 90)
            posters.await(p, "showing", "picture")
            verify(findChild(p, "picture").visible)
            verify(!findChild(p, "placeholder").visible)
        }

        function test_onlyLocalClipsAndStillsAreAskedFor_data() {
            return [
                { tag: "online-only clip", fields: { name: "take.mov", badge: "cloud" }, symbol: "film" },
                { tag: "clip downloading", fields: { name: "take.mov", badge: "downloading" }, symbol: "film" },
                { tag: "local document", fields: { name: "notes.pdf", badge: "pinned" }, symbol: "doc.text" },
                { tag: "local folder", fields: { name: "Day 2", isFolder: true, badge: "pinned" }, symbol: "folder" },
            ]
        }
        function test_onlyLocalClipsAndStillsAreAskedFor(data) {
            const p = make(data.fields)
            compare(p.showing, "glyph")
            compare(p.read, true)
            compare(glyphSymbol(p), data.symbol)
            // A local still made after it is the first, and only, request.
            const still = make({ id: 2, name: "frame.jpg" })
            posters.awaitRequests(1)
            compare(posters.count, 1)
            compare(posters.ids[0], service.posterUrl(still.item).toString().slice("image://poster/".length))
            compare(p.showing, "glyph")
        }

        function test_aStillWithNoPictureKeepsItsGlyph() {
            const p = make({ name: "frame.jpg" })
            posters.awaitRequests(1)
            posters.answerNone(0)
            posters.await(p, "read", true)
            compare(p.showing, "glyph")
            compare(glyphSymbol(p), "photo")
        }

        function test_theLetterboxFollowsThePictureShape_data() {
            return [
                { tag: "3000 × 2000 letterboxed", w: 3000, h: 2000, letterbox: true, boxed: true },
                { tag: "3000 × 2000 without letterbox fills", w: 3000, h: 2000, letterbox: false, boxed: false },
                { tag: "1600 × 900 fills with letterbox", w: 1600, h: 900, letterbox: true, boxed: false },
                { tag: "1600 × 900 fills without", w: 1600, h: 900, letterbox: false, boxed: false },
            ]
        }
        function test_theLetterboxFollowsThePictureShape(data) {
            const p = make({ name: "frame.jpg" }, { letterbox: data.letterbox })
            posters.awaitRequests(1)
            posters.answer(0, data.w, data.h)
            posters.await(p, "showing", "picture")
            compare(p.letterboxed, data.boxed)
            compare(findChild(p, "letterbox").visible, data.boxed)
            compare(findChild(p, "picture").visible, !data.boxed)
            if (data.boxed) {
                const blur = findChild(p, "blur")
                compare(blur.radius, 16)
                compare(blur.opacity, 0.75)
                const shadow = findChild(p, "shadow")
                compare(shadow.radius, 8)
                compare(shadow.verticalOffset, 4)
                compare(shadow.color.a.toFixed(2), "0.40")
            }
            // Every frame of the picture is drawn from that one answer: a request made now is the second.
            make({ id: 9, name: "other.jpg" })
            posters.awaitRequests(2)
            verify(posters.ids[1].indexOf("/9-true-") > 0, posters.ids.join(" "))
        }

        function test_theIdentityDecidesAReload_data() {
            return [
                // Both count as on this device: the same identity, nothing asked again.
                { tag: "uploading to on this device", from: { badge: "uploading" }, to: { badge: "cached" }, asks: false },
                { tag: "another item", from: {}, to: { id: 7 }, asks: true },
            ]
        }
        function test_theIdentityDecidesAReload(data) {
            const p = make(data.from)
            posters.awaitRequests(1)
            posters.answer(0, 160, 90)
            posters.await(p, "showing", "picture")
            const first = p.landed
            p.item = item(data.to)
            if (!data.asks) {
                // A request made after the change is the second, so none came from it.
                make({ id: 9, name: "other.jpg" })
                posters.awaitRequests(2)
                verify(posters.ids[1].indexOf("/9-true-") > 0, posters.ids.join(" "))
                compare(p.landed, first)
                return
            }
            posters.awaitRequests(2)
            // The old picture stays while the new one is read.
            compare(p.showing, "picture")
            compare(p.landed, first)
            posters.answer(1, 90, 160)
            posters.await(p, "pictureSize", Qt.size(90, 160))
            verify(p.landed !== first)
        }

        function test_anItemTurningLocalGoesFromItsGlyphStraightToItsPicture() {
            const p = make({ badge: "cloud" })
            compare(p.showing, "glyph")
            p.item = item({ badge: "pinned" })
            posters.awaitRequests(1)
            compare(p.showing, "glyph")
            posters.answer(0, 160, 90)
            posters.await(p, "showing", "picture")
        }

        function test_anotherSourceIsANewLoad() {
            const p = make({})
            posters.awaitRequests(1)
            service.source = "/mnt/Cuts/Elsewhere"
            posters.awaitRequests(2)
            verify(posters.ids[1] !== posters.ids[0])
        }

        function test_theQuietTileIsTheUnlitField_data() {
            return [{ tag: "roomy", quiet: false }, { tag: "quiet", quiet: true }]
        }
        function test_theQuietTileIsTheUnlitField(data) {
            const p = make({ name: "notes.pdf" }, { quiet: data.quiet })
            const unlit = findChild(p, "unlit")
            compare(unlit.visible, data.quiet)
            compare(findChild(p, "glyphSymbol").visible, !data.quiet)
            compare(findChild(unlit, "symbol").name, "doc.text")
        }

        function test_theUnlitFieldIsSofterInLight_data() {
            return [{ tag: "light", host: lightHost, fill: true }, { tag: "dark", host: darkHost, fill: false }]
        }
        function test_theUnlitFieldIsSofterInLight(data) {
            const field = createTemporaryObject(unlitOf, data.host, { symbol: "film" })
            compare(findChild(field, "lightFill").visible, data.fill)
            compare(findChild(field, "symbol").Accessible.ignored, true)
        }
    }
}
