import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Updates
import Pelk.Mounting
import "../testing/views"
import "../testing/views/Surfaces.js" as S

// The banner, the sheet and its menus on their geometry and behaviour, over a stand-in offer.
Item {
    id: root
    width: 1280
    height: 800

    Component { id: bannerMaker; UpdateBannerRow { width: 408 } }
    Component { id: offerMaker; StandInOffer {} }
    Component { id: overlayMaker; WhatsNewOverlay { width: 1280; height: 800 } }
    Component { id: remindMaker; RemindMenu {} }
    Component { id: pickMaker; PickTimeMenu {} }
    Component { id: tileMaker; HighlightTile { width: 200 } }
    Component { id: ringMaker; UpdateRing {} }
    Component { id: toolbarMaker; UpdateToolbarButton {} }
    Component { id: artMaker; UpdateDriveArt { width: 32; height: 32 } }

    TestCase {
        name: "UpdateViews"
        when: windowShown

        function child(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        function banner(surface, still) {
            const b = createTemporaryObject(bannerMaker, root, { surface: surface })
            b.Environment.motionStill = still === true
            waitForRendering(Frame.asked(b))
            return b
        }

        function test_bannerGeometry_data() {
            return [
                { tag: "available", surface: S.surface("available"), key: "seeWhatsNew", ring: false },
                { tag: "unarmed wait", surface: S.surface("waiting"), key: "seeWhatsNew", ring: false },
                { tag: "armed", surface: S.surface("waiting", { armed: true }), key: "seeWhy", ring: false },
                { tag: "downloading", surface: S.surface("downloading"), key: "", ring: true },
                { tag: "installing", surface: S.surface("installing"), key: "", ring: true },
            ]
        }
        function test_bannerGeometry(data) {
            const b = banner(data.surface)
            verify(b.height >= 48, "at least 48 high")
            const leading = child(b, "leading")
            compare(leading.width, 32)
            compare(leading.height, 32)
            compare(leading.mapToItem(b, 0, 0).x, 8)
            const key = data.key !== "" ? child(b, data.key) : null
            for (const name of ["seeWhatsNew", "seeWhy"]) compare(child(b, name).visible, name === data.key, name)
            if (key) compare(b.width - key.mapToItem(b, 0, 0).x - key.width, 8)
            compare(child(b, "ring").visible, data.ring)
            compare(child(b, "title").text, data.surface.title)
            compare(child(b, "detail").text, data.surface.detail)
            compare(child(b, "title").textFormat, Text.PlainText)
            compare(b.Accessible.name, data.surface.title + ". " + data.surface.detail)
        }

        // A right-to-left name keeps to the leading edge with the rest of the column.
        function test_rightToLeftTextsKeepToTheLeadingEdge() {
            const b = banner(S.surface("available", { title: "PELK DRIVE \u05D2\u05E8\u05E1\u05D4 1.5 is here",
                                                      detail: "\u05E9\u05DE\u05D9\u05E8\u05D5\u05EA \u05DE\u05D4\u05D9\u05E8\u05D5\u05EA" }))
            compare(child(b, "detail").effectiveHorizontalAlignment, Text.AlignLeft)
            const rtl = [{ id: "saving|x|s", kind: "saving", title: "\u05E1\u05E8\u05D8\u05D5\u05DF.mov",
                           detail: "\u05E6\u05D5\u05D5\u05EA, 12%", hasFraction: true, fraction: 0.12 }]
            const o = overlay(S.surface("waiting", { blockers: rtl, note: "n" }))
            const row = child(o, "blocker_saving|x|s")
            compare(child(row, "blockerTitle").effectiveHorizontalAlignment, Text.AlignLeft)
        }

        function test_bannerTakesNoRoomWithoutAnOffer() {
            const b = banner({ kind: "none" })
            verify(!b.visible)
            compare(b.implicitHeight, 0)
        }

        function test_bannerSheenOnlyWhileMotionRuns() {
            verify(child(banner(S.surface("available")), "sheen").visible)
            verify(!child(banner(S.surface("available"), true), "sheen").visible)
            const reduced = banner(S.surface("available"))
            reduced.Environment.reduceMotion = true
            verify(!child(reduced, "sheen").visible)
        }

        function test_bannerKeyAsksForWhatsNew() {
            const b = banner(S.surface("available"))
            const spy = createTemporaryObject(spyMaker, root, { target: b, signalName: "showWhatsNew" })
            mouseClick(child(b, "seeWhatsNew"))
            compare(spy.count, 1)
        }
        Component { id: spyMaker; SignalSpy {} }

        function test_toolbarKeyNamesEachState_data() {
            return [
                { tag: "available", surface: S.surface("available"), text: "What's new", name: "What's new in 1.5" },
                { tag: "unarmed wait", surface: S.surface("waiting"), text: "What's new", name: "What's new in 1.5" },
                { tag: "armed", surface: S.surface("waiting", { armed: true }), text: "Waiting",
                  name: "The update is waiting for a safe moment" },
                { tag: "downloading", surface: S.surface("downloading"), text: "Downloading", name: "Downloading the update" },
                { tag: "downloading 0.999", surface: S.surface("downloading", { hasFraction: true, fraction: 0.999, percent: 99 }),
                  text: "Downloading", name: "Downloading the update, 99 percent" },
                { tag: "installing", surface: S.surface("installing"), text: "Installing", name: "Installing" },
            ]
        }
        function test_toolbarKeyNamesEachState(data) {
            const key = createTemporaryObject(toolbarMaker, root, { surface: data.surface })
            verify(key.visible)
            compare(key.text, data.text)
            compare(key.Accessible.name, data.name)
            const spy = createTemporaryObject(spyMaker, root, { target: key, signalName: "showWhatsNew" })
            waitForRendering(Frame.asked(key))
            mouseClick(key)
            compare(spy.count, 1, "every state asks for the what's-new sheet")
        }

        function test_toolbarKeyDrawsNothingWithoutAnOffer() {
            verify(!createTemporaryObject(toolbarMaker, root, { surface: { kind: "none" } }).visible)
        }

        // The drive picture is read as a drive; the symbol standing in for none is skipped.
        function test_artIsReadOnlyWithAPicture() {
            const pictured = createTemporaryObject(artMaker, root, { image: DriveColours.source("pitch") })
            compare(pictured.Accessible.name, "A PELK drive")
            verify(!pictured.Accessible.ignored)
            const bare = createTemporaryObject(artMaker, root)
            verify(bare.Accessible.ignored)
            verify(!child(bare, "picture").visible)
        }

        // A ring of unknown length turns unless motion is reduced or held still; one with a fraction never.
        function test_ringTurnsOnlyWhileMotionRuns_data() {
            return [{ tag: "spinning", fraction: undefined, still: false, reduce: false, turns: true },
                    { tag: "still", fraction: undefined, still: true, reduce: false, turns: false },
                    { tag: "reduce motion", fraction: undefined, still: false, reduce: true, turns: false },
                    { tag: "with a fraction", fraction: 0.4, still: false, reduce: false, turns: false }]
        }
        function test_ringTurnsOnlyWhileMotionRuns(data) {
            const ring = createTemporaryObject(ringMaker, root, { size: 24, fraction: data.fraction })
            ring.Environment.motionStill = data.still
            ring.Environment.reduceMotion = data.reduce
            waitForRendering(Frame.asked(ring))
            compare(child(ring, "turn").running, data.turns)
            if (!data.turns) compare(child(ring, "arc").rotation, 0)
        }

        function test_ringLineWidths() {
            for (const [size, width] of [[12, 3], [24, 6], [4, 2]])
                compare(createTemporaryObject(ringMaker, root, { size: size }).lineWidth, width, "size " + size)
        }

        // Truncated, not rounded: 0.999 is 99 percent.
        function test_ringLabels_data() {
            return [{ tag: "spinning", fraction: undefined, label: "Working" },
                    { tag: "0", fraction: 0, label: "0 percent" },
                    { tag: "0.999", fraction: 0.999, label: "99 percent" },
                    { tag: "0.29", fraction: 0.29, label: "29 percent" },
                    { tag: "1", fraction: 1, label: "100 percent" }]
        }
        function test_ringLabels(data) {
            const ring = createTemporaryObject(ringMaker, root, { size: 24, fraction: data.fraction })
            compare(ring.Accessible.name, data.label)
            compare(ring.Accessible.role, Accessible.ProgressBar)
            verify(child(ring, "track").visible)
        }

        function overlay(surface, menu) {
            const offer = createTemporaryObject(offerMaker, root, { sheet: surface, menu: menu || "none" })
            const o = createTemporaryObject(overlayMaker, root, { offer: offer })
            waitForRendering(Frame.asked(o))
            return o
        }

        function test_sheetGeometry() {
            const o = overlay(S.surface("available"))
            const card = child(o, "card")
            compare(card.width, 640)
            compare(child(o, "header").height, 176)
            compare(child(o, "ring128").width, 128)
            compare(child(o, "ring176").width, 176)
            const art = child(o, "art")
            compare(art.width, 184)
            compare(art.height, 184)
            compare(art.y + art.height, child(o, "header").height + 8)
            // Two columns of highlights, 16 apart, the third on a row of its own.
            const h0 = child(o, "highlight0"), h1 = child(o, "highlight1"), h2 = child(o, "highlight2")
            compare(h0.y, h1.y)
            compare(h1.x - (h0.x + h0.width), 16)
            compare(h2.x, h0.x)
            verify(h2.y > h0.y + h0.height)
            verify(child(o, "installNow").visible)
            verify(!child(o, "blockers").visible)
        }

        function test_waitingShowsBlockersNotHighlights() {
            const o = overlay(S.surface("waiting", { blockers: S.twoBlockers, note: S.twoNote }))
            verify(child(o, "blockers").visible)
            verify(!child(o, "highlights").visible)
            for (const b of S.twoBlockers) verify(child(o, "blocker_" + b.id).height >= 48, b.id)
            compare(child(o, "blockersNote").text, S.twoNote)
            verify(child(o, "installWhenSafe").visible)
            verify(!child(o, "installNow").visible)
        }

        // Without highlights and not waiting there is no middle part: the actions follow the title.
        function test_noHighlightsLeaveNoMiddle() {
            const o = overlay(S.surface("available", { highlights: [] }))
            verify(!child(o, "highlights").visible)
            verify(!child(o, "blockers").visible)
            const summary = child(o, "summary")
            const row = child(o, "actionsRow")
            // The title block's 8 below, then the row's 8 above.
            compare(row.mapToItem(o, 0, 0).y - (summary.mapToItem(o, 0, 0).y + summary.height), 16)
        }

        function test_noneDrawsNoOverlay() {
            verify(!overlay({ kind: "none" }).visible)
        }

        function test_escapeClosesTheMenuThenTheSheet() {
            const o = overlay(S.surface("available"), "presets")
            o.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(o.offer.called, ["closeMenu"])
            o.offer.menu = "none"
            keyClick(Qt.Key_Escape)
            compare(o.offer.called, ["closeMenu", "closeSheet"])
        }

        function test_remindLaterClosesAnOpenMenu_data() {
            return [{ tag: "none", menu: "none", call: "openRemind" }, { tag: "pick", menu: "pick", call: "closeMenu" },
                    { tag: "presets", menu: "presets", call: "closeMenu" }]
        }
        function test_remindLaterClosesAnOpenMenu(data) {
            const o = overlay(S.surface("available"), data.menu)
            mouseClick(child(o, "remindLater"))
            compare(o.offer.called, [data.call])
        }

        function test_aClickOnTheScrimClosesTheSheet() {
            const o = overlay(S.surface("available"))
            mouseClick(child(o, "scrim"), 10, 10)
            compare(o.offer.called, ["closeSheet"])
        }

        function test_menus() {
            const offer = createTemporaryObject(offerMaker, root)
            const presets = createTemporaryObject(remindMaker, root, { options: offer.remindOptions() })
            compare(presets.width, 280)
            for (const kind of ["hour", "tonight", "tomorrow"]) {
                const row = child(presets, "preset_" + kind)
                verify(row.height >= 32, kind)
            }
            compare(child(child(presets, "preset_tonight"), "trailing").text, "8:00 PM")
            verify(child(child(presets, "pickATime"), "chevron").visible)
            const pick = createTemporaryObject(pickMaker, root, { rules: offer, now: offer.fixedNow })
            compare(pick.width, 280)
            compare(child(pick, "hour").width, 24)
            compare(child(pick, "minute").width, 24)
            verify(child(child(pick, "day"), "segment0").height >= 24)
            verify(!child(pick, "passed").visible)
            verify(child(pick, "setReminder").enabled)
            // Today at 9:00 AM has passed at 10:00; tomorrow brings it back.
            pick.pick = { day: "today", hour: "9", minute: "00", pm: false }
            verify(child(pick, "passed").visible)
            verify(!child(pick, "setReminder").enabled)
            // The menu hands the edit to its host, which owns the pick.
            const edits = createTemporaryObject(spyMaker, root, { target: pick, signalName: "pickEdited" })
            mouseClick(child(child(pick, "day"), "segment1"))
            compare(edits.count, 1)
            compare(edits.signalArguments[0][0].day, "tomorrow")
            pick.pick = edits.signalArguments[0][0]
            verify(!child(pick, "passed").visible)
        }

        function test_typingKeepsTheFieldsDigits() {
            const offer = createTemporaryObject(offerMaker, root)
            const pick = createTemporaryObject(pickMaker, root, { rules: offer, now: offer.fixedNow })
            const edits = createTemporaryObject(spyMaker, root, { target: pick, signalName: "pickEdited" })
            const minute = child(pick, "minute")
            minute.text = ""
            minute.forceActiveFocus()
            keyClick(Qt.Key_7)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_5)
            compare(minute.text, "75")
            compare(edits.signalArguments[edits.count - 1][0].minute, "75")
        }

        function test_tilesCycleThePalette() {
            const p = root.Environment.palette
            const want = [p.driveEmber, p.driveCobalt, p.driveSky, p.driveBurntCopper, p.driveEmber, p.driveCobalt]
            for (let i = 0; i < 6; ++i) {
                const tile = createTemporaryObject(tileMaker, root, { index: i })
                compare(tile.height, 88)
                compare(tile.tint, want[i], "tile " + i)
            }
        }
    }
}
