import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.Mosaic

// The tiles: a local picture's scrim and name by hover and selection, the caption's texts, the
// spoken label, the outlines and edges, a folder square's covers and click, and the file card.
Item {
    id: root
    width: 900
    height: 600

    Component { id: tileMaker; MosaicTile { width: 330; height: 220 } }
    Component { id: squareMaker; FolderSquare { width: 220; height: 220 } }
    Component { id: cardMaker; FileCard { width: 300 } }
    Component { id: opens; SignalSpy { signalName: "open" } }

    function anItem(fields) { return MainWindowValues.item(fields) }
    function aClip(id, badge) { return anItem({ id: id, name: "A00" + id + ".mov", badge: badge || "pinned" }) }

    TestCase {
        name: "MosaicTiles"
        when: windowShown

        // The pointer away from every tile.
        function init() { mouseMove(root, 895, 595) }

        function make(maker, props, still) {
            const view = createTemporaryObject(maker, root, props)
            verify(view)
            view.Environment.reduceMotion = still !== false
            waitForRendering(Frame.asked(view))
            return view
        }
        // The hover the design environment shows, as the pointer's own.
        function hover(view, on) { view.Environment.interactionShown = on === false ? Environment.NoInteraction : Environment.Hover }

        function test_localStillHidesItsNameUntilHovered() {
            const tile = make(tileMaker, { item: anItem({ id: 1, name: "Beach.jpg", badge: "cached" }) })
            const scrim = findChild(tile, "scrim")
            const name = findChild(tile, "name")
            verify(scrim.visible)
            compare(tile.scrimStart, 0.68)
            compare(name.opacity, 0)
            compare(name.text, "Beach")
            hover(tile)
            compare(tile.scrimStart, 0.45)
            compare(name.opacity, 1)
            hover(tile, false)
            compare(tile.scrimStart, 0.68)
            compare(name.opacity, 0)
        }

        // Without reduce motion the change eases over the snap motion: nothing jumps at the hover.
        function test_hoverEasesTheScrimAndTheName() {
            const tile = make(tileMaker, { item: anItem({ id: 1, name: "Beach.jpg", badge: "cached" }) }, false)
            const name = findChild(tile, "name")
            hover(tile)
            compare(tile.scrimTarget, 0.45)
            verify(tile.scrimStart > 0.45)
            verify(name.opacity < 1)
            tryCompare(tile, "scrimStart", 0.45)
            tryCompare(name, "opacity", 1)
            compare(Tokens.duration("micro"), 120)
        }

        function test_selectionAndForcedHoverShowTheName_data() {
            return [
                { tag: "selected", selected: true, forced: undefined, shows: true },
                { tag: "forced hover on this tile", selected: false, forced: 7, shows: true },
                { tag: "forced hover on another", selected: false, forced: 8, shows: false },
                { tag: "neither", selected: false, forced: undefined, shows: false },
            ]
        }
        function test_selectionAndForcedHoverShowTheName(data) {
            const tile = make(tileMaker, { item: aClip(7), selected: data.selected })
            if (data.forced !== undefined) tile.ViewEnvironment.mosaicHover = data.forced
            compare(tile.chrome, data.shows)
            compare(tile.scrimStart, data.shows ? 0.45 : 0.68)
            compare(findChild(tile, "name").opacity, data.shows ? 1 : 0)
        }

        function test_onlineOnlyClipHasNoScrimAndFollowsTheScheme_data() {
            return [
                { tag: "online only, light", badge: "cloud", dark: false, scrim: false, captionDark: false },
                { tag: "online only, dark", badge: "cloud", dark: true, scrim: false, captionDark: true },
                { tag: "downloading, light", badge: "downloading", dark: false, scrim: false, captionDark: false },
                { tag: "kept offline, light", badge: "pinned", dark: false, scrim: true, captionDark: true },
            ]
        }
        function test_onlineOnlyClipHasNoScrimAndFollowsTheScheme(data) {
            const tile = make(tileMaker, { item: aClip(2, data.badge) })
            tile.Environment.appearance = data.dark ? Environment.Dark : Environment.Light
            compare(findChild(tile, "scrim").visible, data.scrim)
            compare(findChild(tile, "name").opacity, data.scrim ? 0 : 1)
            compare(findChild(tile, "caption").Environment.dark, data.captionDark)
        }

        function test_captionTexts_data() {
            return [
                { tag: "downloading clip", fields: { name: "A.mov", badge: "downloading", progress: 0.427 }, shape: { aspect: 1.78, duration: 65 }, badge: "42%", name: "A" },
                { tag: "nearly done", fields: { name: "A.mov", badge: "downloading", progress: 0.999 }, shape: undefined, badge: "99%", name: "A" },
                { tag: "clip with time", fields: { name: "Intro.final.mov", badge: "cloud" }, shape: { aspect: 1.78, duration: 65 }, badge: "01:05", name: "Intro.final" },
                { tag: "clip without time", fields: { name: "Intro.mov", badge: "cloud" }, shape: { aspect: 1.78 }, badge: "", name: "Intro" },
                { tag: "still with a duration", fields: { name: "Shot.jpg", badge: "cloud" }, shape: { aspect: 1.5, duration: 65 }, badge: "", name: "Shot" },
                { tag: "other file", fields: { name: "Notes.final.txt", badge: "cloud" }, shape: undefined, badge: "", name: "Notes.final.txt" },
            ]
        }
        function test_captionTexts(data) {
            const fields = Object.assign({ id: 3 }, data.fields)
            const tile = make(tileMaker, { item: anItem(fields), shape: data.shape })
            const badge = findChild(tile, "badgeText")
            compare(badge.visible, data.badge !== "")
            compare(badge.text, data.badge)
            compare(findChild(tile, "name").text, data.name)
        }

        function test_spokenLabel() {
            const tile = make(tileMaker, { item: anItem({ id: 4, name: "Intro.mov", badge: "cached" }), shape: { aspect: 1.78, duration: 65 } })
            compare(tile.Accessible.name, "Intro.mov, 01:05 long, On this device")
            compare(tile.Accessible.role, Accessible.Button)
            compare(tile.Accessible.selected, false)
            tile.selected = true
            compare(tile.Accessible.selected, true)
        }

        // A scroll makes and drops every tile it passes: a tile makes its tooltip, the whole name,
        // only while the pointer is over it, and lets it go when the pointer leaves.
        function test_theTooltipIsMadeOnlyUnderThePointer() {
            const tile = make(tileMaker, { item: anItem({ id: 5, name: "Harbour at dusk, second take.mov", badge: "pinned" }) })
            compare(findChild(tile, "tip"), null)
            hover(tile)  // the environment's hover draws the look, not a tooltip
            compare(findChild(tile, "tip"), null)
            hover(tile, false)
            tile.hovering = true  // as the tile's own pointer area says on entering
            const tip = findChild(tile, "tip")
            verify(tip)
            compare(tip.text, "Harbour at dusk, second take.mov")
            compare(tip.shown, true)
            tile.hovering = false
            tryVerify(() => findChild(tile, "tip") === null)
        }

        // An upright clip's tile in a row is narrow: the name yields its width first, so the running
        // time and the mark stay whole inside the tile; a short name that fits is never cut.
        function test_narrowTileKeepsItsTimeAndMarkInside_data() {
            return [
                { tag: "upright clip, name hidden", width: 100, name: "C02 Upright.mov", hovered: false },
                { tag: "upright clip, name shown", width: 100, name: "C02 Upright.mov", hovered: true },
                { tag: "wide tile, short name", width: 330, name: "Far.mov", hovered: true },
            ]
        }
        function test_narrowTileKeepsItsTimeAndMarkInside(data) {
            const tile = make(tileMaker, { width: data.width, item: anItem({ id: 8, name: data.name, badge: "pinned" }),
                                           shape: { aspect: 0.5625, duration: 66 } })
            hover(tile, data.hovered)
            waitForRendering(Frame.asked(tile))
            const badge = findChild(tile, "badgeText")
            const mark = findChild(tile, "mark")
            const name = findChild(tile, "name")
            compare(badge.text, "01:06")
            verify(badge.x >= 0)
            verify(badge.width >= badge.implicitWidth, "the time is never compressed")
            const markRight = mark.mapToItem(tile, mark.width, 0).x
            verify(markRight <= tile.width - 8 + 0.5, "mark ends at " + markRight)
            verify(name.mapToItem(tile, 0, 0).x >= 12 - 0.5)
            if (data.width > 200) verify(!name.truncated, "a name that fits is whole")
            else verify(name.width < name.implicitWidth)
        }

        function test_outlinesAndEdges_data() {
            return [
                { tag: "selected tile", maker: tileMaker, selected: true, contrast: false, outline: true },
                { tag: "plain tile", maker: tileMaker, selected: false, contrast: false, outline: false },
                { tag: "selected tile, increased contrast", maker: tileMaker, selected: true, contrast: true, outline: true },
                { tag: "selected card", maker: cardMaker, selected: true, contrast: false, outline: true },
                { tag: "folder square asked to be selected", maker: squareMaker, selected: true, contrast: true, outline: false },
            ]
        }
        function test_outlinesAndEdges(data) {
            const item = data.maker === squareMaker ? anItem({ id: 5, name: "Day 1", isFolder: true }) : aClip(5)
            const view = make(data.maker, { item: item })
            view.selected = data.selected
            view.Environment.increaseContrast = data.contrast
            compare(findChild(view, "outline").visible, data.outline)
            compare(findChild(view, "innerOutline").visible, data.outline)
            compare(findChild(view, "solidEdge").visible, data.contrast)
            compare(findChild(view, "sheenEdge").visible, !data.contrast)
        }

        function test_folderCovers_data() {
            const clips = [aClip(11), aClip(12), aClip(13), aClip(14), aClip(15)]
            return [
                { tag: "five pictures", cover: clips, form: "four", shown: [11, 12, 13, 14] },
                { tag: "four pictures", cover: clips.slice(0, 4), form: "four", shown: [11, 12, 13, 14] },
                { tag: "three pictures", cover: clips.slice(0, 3), form: "one", shown: [11] },
                { tag: "one picture", cover: clips.slice(0, 1), form: "one", shown: [11] },
                { tag: "no pictures, documents", cover: [], kind: "document", form: "symbol", symbol: "doc.text" },
                { tag: "no pictures, no kind", cover: [], form: "symbol", symbol: "folder" },
            ]
        }
        function test_folderCovers(data) {
            const fields = { items: 5, here: 5, cover: data.cover }
            if (data.kind) fields.kind = data.kind
            const square = make(squareMaker, { item: anItem({ id: 10, name: "Day 1", isFolder: true }),
                                               summary: MosaicTiles.summary(fields) })
            compare(square.cover, data.form)
            compare(findChild(square, "unlit").visible, data.form === "symbol")
            compare(findChild(square, "scrim").visible, data.form !== "symbol")
            if (data.form === "symbol") {
                compare(findChild(square, "unlit").symbol, data.symbol)
                return
            }
            const holder = findChild(square, data.form === "four" ? "fourPosters" : "onePoster")
            verify(holder.item)
            const posters = data.form === "four" ? Array.from(holder.item.children).filter(function(c) { return c.item !== undefined })
                                                 : [holder.item]
            compare(posters.map(function(p) { return p.item.id }), data.shown)
            for (const p of posters) {
                compare(p.radius, 0)
                compare(p.quiet, false)
                if (data.form === "four") {
                    compare(p.width, (220 - 2) / 2)
                    compare(p.height, (220 - 2) / 2)
                }
            }
        }

        function test_folderWithoutSummary() {
            const square = make(squareMaker, { item: anItem({ id: 10, name: "Day 1", isFolder: true }) })
            compare(findChild(square, "unlit").symbol, "folder")
            compare(findChild(square, "line").text, "Folder")
            compare(findChild(square, "residency").active, false)
            compare(findChild(square, "caption").Environment.dark, square.Environment.dark)
            compare(square.Accessible.name, "Day 1, folder")
        }

        function test_folderWithSummary() {
            const square = make(squareMaker, { item: anItem({ id: 10, name: "Day 1", isFolder: true }),
                                               summary: MosaicTiles.summary({ items: 3, bytes: 1500000, here: 1, badge: "downloading", progress: 0.3, cover: [aClip(11)] }) })
            compare(findChild(square, "line").text, "3 items · 1.5 MB · 1 on this device")
            compare(findChild(square, "residency").active, true)
            compare(findChild(square, "residency").item.badge, "downloading")
            compare(findChild(square, "caption").Environment.dark, true)
            compare(square.Accessible.name, "Day 1, folder, 3 items · 1.5 MB · 1 on this device")
        }

        function test_folderSquareOpensOnOneClick() {
            const square = make(squareMaker, { item: anItem({ id: 10, name: "Day 1", isFolder: true }) })
            const spy = createTemporaryObject(opens, root, { target: square })
            mouseClick(square)
            compare(spy.count, 1)
            compare(square.selected, false)
            square.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(spy.count, 2)
        }

        function test_fileCard_data() {
            return [
                { tag: "size", fields: { name: "Notes", size: 1500000, badge: "cloud" }, detail: "Document · 1.5 MB" },
                { tag: "transfer", fields: { name: "Notes", size: 1500000, badge: "downloading", progress: 0.427 }, detail: "Document · 42%" },
                { tag: "open elsewhere", fields: { name: "Notes", size: 1500000, badge: "cached", openBy: "Ana Lima", openOn: "Studio" }, detail: "Open by Ana on Studio" },
            ]
        }
        function test_fileCard(data) {
            const card = make(cardMaker, { item: anItem(Object.assign({ id: 20 }, data.fields)) })
            compare(card.height, 64)
            compare(card.width, 300)
            compare(findChild(card, "detail").text, data.detail)
            compare(findChild(card, "symbol").name, "doc")
            compare(findChild(card, "icon").width, 32)
            compare(findChild(card, "mark").photo, true)
        }

        // A right-to-left name keeps to the caption's leading edge, as a left-to-right one does.
        function test_aRightToLeftNameLeadsLikeAnyOther_data() {
            return [
                { tag: "tile", maker: tileMaker },
                { tag: "folder square", maker: squareMaker },
                { tag: "file card", maker: cardMaker },
            ]
        }
        function test_aRightToLeftNameLeadsLikeAnyOther(data) {
            const hebrew = anItem({ id: 1, name: "\u05e9\u05dc\u05d5\u05dd.mov", badge: "cloud" })
            const view = make(data.maker, { item: hebrew })
            compare(findChild(view, "name").effectiveHorizontalAlignment, Text.AlignLeft)
        }
    }
}
