import QtQuick
import QtTest
import Pelk.Design
import Pelk.MainWindow

// The player page without a clip that plays: the card for each reason and its key, play off and
// both times at 00:00, the scrubber seeking nothing; the stage's sizes at 1280 × 800 and 960 × 600
// and what the inspector takes; the title; Escape closing and Space doing nothing; mute and the
// details key. With a stand-in player: the page starts the player it is handed, at once or once
// it shows, Space plays and pauses, and a duration not yet known refuses the seek.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: cinemaOf
        Cinema {
            anchors.fill: parent
            folder: "Clips"
            property int downloads: 0
            property int mounts: 0
            property int closes: 0
            property int inspectorToggles: 0
            onDownload: downloads++
            onMount: mounts++
            onClose: closes++
            onToggleInspector: inspectorToggles++
        }
    }
    // What the page asks of a player, counted.
    Component {
        id: standInOf
        QtObject {
            property real position: 0
            property real duration: 0
            property var videoOutput: null
            property var audioOutput: null
            property int plays: 0
            property int pauses: 0
            function play() { plays++ }
            function pause() { pauses++ }
        }
    }

    TestCase {
        name: "Cinema"
        when: windowShown

        function clip(badge, extra) {
            return MainWindowValues.item(Object.assign({ id: 4, name: "A001_C002.mov", size: 984548, badge: badge }, extra || {}))
        }
        function page(props) {
            const made = createTemporaryObject(cinemaOf, root, props)
            verify(made)
            return made
        }
        function part(cinema, name) {
            const found = findChild(cinema, name)
            verify(found, name)
            return found
        }

        function test_the_card_says_why_and_offers_the_way_on_data() {
            return [
                { tag: "still uploading elsewhere, mounted", badge: "remoteUpload", extra: { uploadingFrom: "Ana’s studio" },
                  mounted: true, headline: "A001_C002.mov is still uploading",
                  line: "Uploading from Ana’s studio. It plays once the upload finishes.", key: "" },
                { tag: "in the cloud", badge: "cloud", mounted: true, headline: "A001_C002.mov is in the cloud",
                  line: "Download to play keeps it on this device.", key: "Download to play", enabled: true, runs: "downloads" },
                { tag: "downloading", badge: "downloading", extra: { progress: 0.3 }, mounted: true,
                  headline: "A001_C002.mov is in the cloud", line: "Download to play keeps it on this device.",
                  key: "Downloading", enabled: false, runs: "" },
                { tag: "kept offline, not mounted", badge: "pinned", mounted: false, headline: "A001_C002.mov is on this device",
                  line: "Mount the drive to play it.", key: "Mount to play", enabled: true, runs: "mounts" },
                { tag: "in the cloud, not mounted", badge: "cloud", mounted: false, headline: "A001_C002.mov is in the cloud",
                  line: "Mount the drive to play it.", key: "Mount to play", enabled: true, runs: "mounts" },
            ]
        }
        function test_the_card_says_why_and_offers_the_way_on(data) {
            const c = page({ item: clip(data.badge, data.extra), mounted: data.mounted })
            verify(part(c, "card").visible)
            verify(!part(c, "screen").visible)
            compare(part(c, "headline").text, data.headline)
            compare(part(c, "line").text, data.line)
            const key = part(c, "cardKey")
            compare(key.visible, data.key !== "")
            if (data.key === "") return
            compare(key.title, data.key)
            compare(key.enabled, data.enabled)
            mouseClick(key)
            compare(c.downloads, data.runs === "downloads" ? 1 : 0)
            compare(c.mounts, data.runs === "mounts" ? 1 : 0)
        }

        function test_without_a_player_nothing_plays_or_seeks() {
            const c = page({ item: clip("cloud"), mounted: true })
            verify(!part(c, "play").enabled)
            compare(part(c, "play").Accessible.name, "Play")
            compare(part(c, "time").text, "00:00 / 00:00")
            const scrubber = part(c, "scrubber")
            compare(scrubber.fraction, 0)
            verify(scrubber.width >= 120)
            mousePress(scrubber, scrubber.width * 0.5, scrubber.height / 2)
            mouseMove(scrubber, scrubber.width * 0.9, scrubber.height / 2)
            mouseRelease(scrubber, scrubber.width * 0.9, scrubber.height / 2)
            compare(scrubber.fraction, 0)
            compare(part(scrubber, "played").width, 0)
            keyClick(Qt.Key_Space)
            verify(!c.playing)
        }

        function test_the_stage_from_the_window_and_the_inspector_data() {
            return [
                { tag: "1280 x 800", width: 1280, height: 800, inspector: false, stageWidth: 640 * 16 / 9, stageHeight: 640,
                  centreX: 640, barWidth: 696, barX: (1280 - 696) / 2 },
                { tag: "1280 x 800, inspector", width: 1280, height: 800, inspector: true, stageWidth: 912, stageHeight: 513,
                  centreX: 472, barWidth: 912 * 0.7, barX: (1280 - 912 * 0.7) / 2 - 168 },
                { tag: "960 x 600", width: 960, height: 600, inspector: false, stageWidth: 440 * 16 / 9, stageHeight: 440,
                  centreX: 480, barWidth: 928 * 0.7, barX: (960 - 928 * 0.7) / 2 },
                { tag: "960 x 600, inspector", width: 960, height: 600, inspector: true, stageWidth: 592, stageHeight: 333,
                  centreX: 312, barWidth: 592 * 0.7, barX: (960 - 592 * 0.7) / 2 - 168 },
            ]
        }
        function test_the_stage_from_the_window_and_the_inspector(data) {
            const c = page({ item: clip("cloud"), mounted: true, inspector: data.inspector })
            c.anchors.fill = undefined
            c.width = data.width
            c.height = data.height
            const stage = part(c, "stage")
            fuzzyCompare(stage.width, data.stageWidth, 1e-9)
            fuzzyCompare(stage.height, data.stageHeight, 1e-9)
            fuzzyCompare(stage.x + stage.width / 2, data.centreX, 1e-9)
            fuzzyCompare(stage.y + stage.height / 2, data.height / 2, 1e-9)
            const bar = part(c, "controlBar")
            fuzzyCompare(bar.width, data.barWidth, 1e-9)
            fuzzyCompare(bar.x, data.barX, 1e-9)
            compare(bar.height, 48)
            compare(bar.y, data.height - 24 - 48)
        }

        function test_the_inspector_narrows_the_stage_and_moves_the_bar() {
            const c = page({ item: clip("cloud"), mounted: true })
            c.anchors.fill = undefined
            c.width = 1600
            c.height = 1400  // tall enough that the width decides
            const stage = part(c, "stage")
            const bar = part(c, "controlBar")
            const wide = stage.width
            const barCentre = bar.x + bar.width / 2
            c.inspector = true
            fuzzyCompare(wide - stage.width, 336, 1e-9)
            fuzzyCompare(barCentre - (bar.x + bar.width / 2), 168, 1e-9)
            compare(part(c, "details").Accessible.name, "Hide details")
        }

        function test_a_window_smaller_than_its_margins() {
            const c = page({ item: clip("cloud"), mounted: true, inspector: true })
            c.anchors.fill = undefined
            c.width = 300
            c.height = 120
            const stage = part(c, "stage")
            compare(stage.width, 0)
            compare(stage.height, 0)
            verify(part(c, "controlBar").width >= 0)
        }

        function test_the_title_data() {
            return [
                { tag: "a video without its extension", name: "A001_C002.mov", title: "A001_C002 · Clips" },
                { tag: "a still without its extension", name: "Frame 0412.jpg", title: "Frame 0412 · Clips" },
                { tag: "anything else keeps it", name: "Call sheet.pdf", title: "Call sheet.pdf · Clips" },
            ]
        }
        function test_the_title(data) {
            const c = page({ item: MainWindowValues.item({ id: 1, name: data.name, badge: "pinned" }), mounted: true })
            compare(part(part(c, "titlePill"), "title").text, data.title)
            compare(part(part(c, "titlePill"), "mark").badge, "pinned")
            compare(part(c, "titlePill").height, 32)
            compare(part(c, "titlePill").y, 16)
        }

        function test_escape_closes_and_the_keys_run_their_closures() {
            const c = page({ item: clip("cloud"), mounted: true })
            keyClick(Qt.Key_Escape)
            compare(c.closes, 1)
            mouseClick(part(c, "closeKey"))
            compare(c.closes, 2)
            compare(part(c, "closeKey").x, 104)
            compare(part(c, "closeKey").y, 16)
            mouseClick(part(c, "details"))
            compare(c.inspectorToggles, 1)
            compare(part(c, "details").Accessible.name, "Show details")
            compare(part(c, "mute").Accessible.name, "Mute")
            mouseClick(part(c, "mute"))
            verify(c.muted)
            compare(part(c, "mute").Accessible.name, "Unmute")
        }

        function test_space_plays_and_pauses_a_player() {
            const player = createTemporaryObject(standInOf, root)
            const c = page({ item: clip("pinned"), mounted: true, player: player })
            // It plays on appear.
            compare(player.plays, 1)
            verify(c.playing)
            compare(part(c, "play").Accessible.name, "Pause")
            keyClick(Qt.Key_Space)
            compare(player.pauses, 1)
            verify(!c.playing)
            compare(part(c, "play").Accessible.name, "Play")
            keyClick(Qt.Key_Space)
            compare(player.plays, 2)
            verify(c.playing)
            // Leaving the page pauses it.
            c.destroy()
            tryCompare(player, "pauses", 2)
        }

        // The window shows the page first and makes the clip's player after: the page starts
        // whichever player it is handed first, and one that replaces it carries on as the page
        // believes, playing or paused.
        function test_a_player_handed_over_after_the_page_shows_starts_data() {
            return [
                { tag: "at once, replaced while playing", late: false, pausedBefore: false, playing: true },
                { tag: "once shown, replaced while playing", late: true, pausedBefore: false, playing: true },
                { tag: "once shown, replaced while paused", late: true, pausedBefore: true, playing: false },
            ]
        }
        function test_a_player_handed_over_after_the_page_shows_starts(data) {
            const first = createTemporaryObject(standInOf, root)
            const c = page({ item: clip("pinned"), mounted: true, player: data.late ? null : first })
            if (data.late) {
                compare(first.plays, 0)
                verify(!c.playing)
                c.player = first
            }
            compare(first.plays, 1)
            verify(c.playing)
            compare(first.videoOutput, part(c, "screen"))
            if (data.pausedBefore) c.togglePlay()
            const second = createTemporaryObject(standInOf, root)
            c.player = second
            compare(second.plays, data.playing ? 1 : 0)
            compare(c.playing, data.playing)
            compare(part(c, "play").Accessible.name, data.playing ? "Pause" : "Play")
        }

        function test_a_duration_not_yet_known_refuses_the_seek() {
            const player = createTemporaryObject(standInOf, root, { position: 2000, duration: 0 })
            const c = page({ item: clip("pinned"), mounted: true, player: player })
            c.readClock()
            compare(part(c, "time").text, "00:02 / 00:00")
            const scrubber = part(c, "scrubber")
            compare(scrubber.fraction, 0)
            mouseClick(scrubber, scrubber.width * 0.75, scrubber.height / 2)
            compare(player.position, 2000)
            // Once known, the same click seeks to three quarters, in milliseconds.
            player.duration = 8000
            c.readClock()
            compare(scrubber.fraction, 0.25)
            mouseClick(scrubber, scrubber.width * 0.75, scrubber.height / 2)
            fuzzyCompare(player.position, 6000, 8000 / scrubber.width)
        }
    }
}
