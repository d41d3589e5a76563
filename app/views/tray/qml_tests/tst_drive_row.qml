import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Tray

// The drive row's layout, its controls under the pointer and the keyboard, the ghost and its
// opacities, the motion timings, its context menu, and the busy ring.
Item {
    id: root
    width: 440
    height: 200

    Component {
        id: rowMaker
        TrayDriveRow {
            width: 424
            drive: ({ id: "D1", name: "Studio", image: "", ghostDark: "", ghostLight: "", state: "mounted",
                      line: "Mounted" })
        }
    }
    Component { id: ringMaker; TrayBusyRing {} }
    Component { id: recentMaker; TrayRecentRow { width: 424 } }
    Component { id: beforeMaker; Rectangle { width: 20; height: 20; activeFocusOnTab: true; color: "red" } }

    SignalSpy { id: opens; signalName: "open" }
    SignalSpy { id: finders; signalName: "openInFinder" }
    SignalSpy { id: settingses; signalName: "settings" }
    SignalSpy { id: mounts; signalName: "mount" }
    SignalSpy { id: ejects; signalName: "eject" }

    TestCase {
        name: "TrayDriveRow"
        when: windowShown

        function make(state, extra) {
            const drive = { id: "D1", name: "Studio", image: "", ghostDark: "", ghostLight: "", state: state,
                            line: state === "refused" ? "Not ejected: tail (notes.txt) still has files open." : "Mounted" }
            for (const k in (extra || {})) drive[k] = extra[k]
            const row = createTemporaryObject(rowMaker, root, { y: 100, drive: drive })
            verify(row)
            row.Environment.reduceMotion = true
            for (const spy of [opens, finders, settingses, mounts, ejects]) { spy.clear(); spy.target = row }
            waitForRendering(Frame.asked(row))
            return row
        }
        function init() { mouseMove(root, 435, 5) }
        function sameColour(a, b) {
            return Math.abs(a.r - b.r) < 1 / 255 && Math.abs(a.g - b.g) < 1 / 255 && Math.abs(a.b - b.b) < 1 / 255
        }

        function test_geometry() {
            const row = make("mounted")
            compare(row.height, 48)
            const art = row.artwork
            compare(art.width, 32)
            compare(art.height, 32)
            compare(art.mapToItem(row, 0, 0).x, 8)
            compare(row.nameText.mapToItem(row, 0, 0).x, 8 + 32 + 12)
            // The strip ends 8 in from the right edge, its controls 28 wide and 4 apart.
            const strip = row.strip
            compare(strip.mapToItem(row, strip.width, 0).x, row.width - 8)
            compare(row.finderButton.width, 28)
            compare(row.settingsButton.mapToItem(strip, 0, 0).x, 28 + 4)
            compare(row.actionButton.mapToItem(strip, 0, 0).x, 2 * (28 + 4))
            // A long name truncates in the middle before the controls shrink.
            row.drive = Object.assign({}, row.drive, { name: "A drive whose name goes on and on far past the width of the tray" })
            waitForRendering(Frame.asked(row))
            verify(row.nameText.truncated)
            compare(row.actionButton.width, 28)
            compare(row.strip.mapToItem(row, row.strip.width, 0).x, row.width - 8)
        }

        // A mount that failed leaves its sentence as the row's line for as long as it stands: whole,
        // on up to four lines in the warning colour, beside a Mount button that stays out, never
        // under the controls, with the row grown to hold it; the plain "Not mounted" keeps one line.
        function test_a_failed_mount_is_read_whole_in_its_line() {
            const failure = "Mount failed: /run/user/1000/pelk/01hzx3q9k7abcdefghjkmnpqrs is in the way of the drive's "
                          + "mount point; move it somewhere else and mount again"
            const plain = make("notMounted", { line: "Not mounted" })
            const oneLine = plain.lineText.height
            verify(!plain.lineText.truncated)
            compare(plain.height, 48)

            for (const sentence of [failure, "Not ready to mount yet. Try Mount again in a moment."]) {
                const row = make("notMounted", { line: sentence, failed: true })
                const line = row.lineText
                verify(line.visible)
                compare(line.text, sentence)
                verify(!line.truncated, sentence)
                verify(line.lineCount >= 2 && line.lineCount <= 4, sentence + ": " + line.lineCount)
                verify(line.height > oneLine)
                verify(line.mapToItem(row, line.width, 0).x <= row.strip.mapToItem(row, 0, 0).x)
                verify(line.mapToItem(row, 0, 0).y >= 0 && line.mapToItem(row, 0, line.height).y <= row.height)
                verify(row.height >= 48)
                verify(sameColour(line.color, row.Environment.palette.signalWarning))
                compare(row.Accessible.name, "Studio, " + sentence)
                verify(row.actionButton.visible)
                compare(row.actionButton.opacity, 1)
                compare(row.controls.action.tooltip, "Mount")
                // Mounting again is no failure any more: one line, the row's own grey.
                row.drive = Object.assign({}, row.drive, { state: "mounting", line: "Mounting\u2026", failed: false })
                waitForRendering(Frame.asked(row))
                compare(row.lineText.lineCount, 1)
                compare(row.height, 48)
                verify(sameColour(row.lineText.color, row.Environment.palette.ink3))
            }
        }

        function test_hover_shows_the_controls_of_a_mounted_drive() {
            const row = make("mounted")
            compare(row.finderButton.opacity, 0)
            compare(row.settingsButton.opacity, 0)
            compare(row.actionButton.opacity, 0)
            verify(sameColour(row.children[0].color, Qt.rgba(0, 0, 0, 0)))
            mouseMove(row, 100, 24)
            tryCompare(row, "hovered", true)
            compare(row.finderButton.opacity, 1)
            compare(row.settingsButton.opacity, 1)
            compare(row.actionButton.opacity, 1)
            verify(row.finderButton.enabled)
            verify(sameColour(row.children[0].color, row.Environment.palette.stateHover))
            mouseMove(root, 435, 5)
            tryCompare(row, "hovered", false)
            compare(row.actionButton.opacity, 0)
        }

        function test_states_show_their_controls() {
            const data = [
                { state: "notMounted", action: 1, finderEnabled: false, ring: false, filled: true },
                { state: "refused", action: 1, finderEnabled: true, ring: false, filled: false },
                { state: "mounting", action: 1, finderEnabled: false, ring: true, filled: false },
                { state: "ejecting", action: 1, finderEnabled: false, ring: true, filled: false },
            ]
            for (const d of data) {
                const row = make(d.state)
                compare(row.actionButton.visible, !d.ring, d.state)
                compare(row.busyRing.visible, d.ring, d.state)
                compare(row.finderButton.enabled, d.finderEnabled, d.state)
                if (!d.ring) {
                    compare(row.actionButton.opacity, d.action, d.state)
                    compare(row.actionButton.filled, d.filled, d.state)
                }
                // Busy: the Finder button stays out of sight even under the pointer.
                mouseMove(row, 100, 24)
                tryCompare(row, "hovered", true)
                compare(row.finderButton.opacity, d.ring ? 0 : 1, d.state)
                mouseMove(root, 435, 5)
            }
            const refused = make("refused")
            verify(sameColour(refused.lineText.color, refused.Environment.palette.signalWarning))
            verify(sameColour(refused.actionButton.glyphColour, refused.Environment.palette.signalWarning))
            const mounted = make("mounted")
            verify(sameColour(mounted.lineText.color, mounted.Environment.palette.ink3))
        }

        function test_each_press_calls_one_action() {
            const row = make("notMounted")
            mouseClick(row.actionButton)
            compare(mounts.count, 1)
            compare(ejects.count, 0)
            mouseClick(row.mainButton, 60, 24)
            compare(opens.count, 1)
            const mounted = make("mounted")
            mouseMove(mounted, 100, 24)
            tryCompare(mounted, "hovered", true)
            mouseClick(mounted.finderButton)
            mouseClick(mounted.settingsButton)
            mouseClick(mounted.actionButton)
            compare(finders.count, 1)
            compare(settingses.count, 1)
            compare(ejects.count, 1)
            compare(mounts.count, 0)
            compare(opens.count, 0)
        }

        function test_focus_order_shows_the_controls() {
            const before = createTemporaryObject(beforeMaker, root, { x: 0, y: 0 })
            const row = make("mounted")
            before.forceActiveFocus()
            compare(row.shown, false)
            keyClick(Qt.Key_Tab)
            verify(row.mainButton.activeFocus)
            compare(row.shown, true)
            compare(row.actionButton.opacity, 1)
            const order = []
            for (let i = 0; i < 3; ++i) {
                keyClick(Qt.Key_Tab)
                order.push(row.finderButton.activeFocus ? "folder" : row.settingsButton.activeFocus ? "settings"
                           : row.actionButton.activeFocus ? "action" : "?")
            }
            compare(order, ["folder", "settings", "action"])
            // Out of the row: the controls hide again.
            before.forceActiveFocus()
            compare(row.shown, false)
            compare(row.actionButton.opacity, 0)
        }

        function test_ghost_by_state_and_appearance() {
            const data = [
                { state: "mounted", dark: false, drive: 1, ghost: 0 },
                { state: "notMounted", dark: false, drive: 0, ghost: 0.75 },
                { state: "notMounted", dark: true, drive: 0, ghost: 0.85 },
                { state: "ejecting", dark: true, drive: 0, ghost: 0.85 },
                { state: "mounting", dark: false, drive: 1, ghost: 0 },
                { state: "refused", dark: true, drive: 1, ghost: 0 },
            ]
            for (const d of data) {
                const row = make(d.state, { ghostDark: "qrc:/pelk-tray/DriveUnmountedDark.svg",
                                           ghostLight: "qrc:/pelk-tray/DriveUnmountedLight.svg" })
                row.Environment.appearance = d.dark ? Environment.Dark : Environment.Light
                compare(row.driveLayer.opacity, d.drive, d.state)
                fuzzyCompare(row.ghostLayer.opacity, d.ghost, 0.001, d.state + (d.dark ? " dark" : " light"))
                compare(row.ghostLayer.source, d.dark ? "qrc:/pelk-tray/DriveUnmountedDark.svg"
                                                      : "qrc:/pelk-tray/DriveUnmountedLight.svg")
                row.Environment.appearance = Environment.Light
            }
            // No artwork and no ghost: the drive symbol in both layers, in two greys.
            const bare = make("notMounted")
            verify(bare.driveLayer.children[1].visible)
            verify(bare.ghostLayer.children[1].visible)
            verify(sameColour(bare.driveLayer.children[1].color, bare.Environment.palette.ink2))
            verify(sameColour(bare.ghostLayer.children[1].color, bare.Environment.palette.ink3))
        }

        function test_motion_timings() {
            const row = make("mounted")
            row.Environment.reduceMotion = false
            // The cross-fade takes 0.24 s and the controls' fade 0.12 s, on the same curve.
            compare(Tokens.duration("enter"), 240)
            compare(Tokens.duration("micro"), 120)
            row.drive = Object.assign({}, row.drive, { state: "notMounted" })
            wait(60)
            verify(row.driveLayer.opacity > 0 && row.driveLayer.opacity < 1, "the artwork fades into its ghost")
            tryCompare(row.driveLayer, "opacity", 0, 1000)
            mouseMove(row, 100, 24)
            tryCompare(row, "hovered", true)
            verify(row.settingsButton.opacity < 1, "the controls fade in")
            tryCompare(row.settingsButton, "opacity", 1, 1000)
            // With reduce motion nothing animates.
            row.Environment.reduceMotion = true
            row.drive = Object.assign({}, row.drive, { state: "mounted" })
            compare(row.driveLayer.opacity, 1)
            mouseMove(root, 435, 5)
            tryCompare(row, "hovered", false)
            compare(row.settingsButton.opacity, 0)
        }

        // The row's menu opened by a secondary click, as a person opens it.
        function openedMenu(row) {
            mouseClick(row, row.width / 2, row.height / 2, Qt.RightButton)
            tryCompare(row.contextMenu, "opened", true)
            return row.contextMenu
        }
        function test_context_menu() {
            const data = [
                { state: "notMounted", last: "Mount", finder: false },
                { state: "mounted", last: "Eject", finder: true },
                { state: "refused", last: "Eject again", finder: true },
                { state: "mounting", last: "Drive settings…", finder: false },
            ]
            for (const d of data) {
                const row = make(d.state)
                const entries = openedMenu(row).entries
                compare(entries[0].title, "Open Studio")
                compare(entries[1].title, "Open in Files")
                compare(entries[1].enabled, d.finder, d.state)
                compare(entries[entries.length - 1].title, d.last, d.state)
            }
            const row = make("mounted")
            compare(row.contextMenu, null, "a row makes no menu until it opens")
            const menu = openedMenu(row)
            const entries = menu.entries
            entries[entries.length - 1].run()
            compare(ejects.count, 1)
            menu.close()
            tryCompare(menu, "opened", false)
            compare(openedMenu(row), menu, "the menu made at the first opening serves the next")
        }

        function test_busy_ring() {
            const ring = createTemporaryObject(ringMaker, root)
            compare(ring.width, 16)
            compare(ring.height, 16)
            compare(ring.arcFraction, 0.28)
            compare(ring.spin.duration, 1000)
            verify(ring.spin.loops < 0, "turns for as long as it is shown")
            ring.Environment.reduceMotion = false
            ring.Environment.motionStill = false
            verify(ring.spin.running)
            ring.Environment.reduceMotion = true
            verify(!ring.spin.running)
            ring.Environment.reduceMotion = false
            ring.Environment.motionStill = true
            verify(!ring.spin.running)
            // In the drive row it sits centred in a 28-point box.
            const row = make("ejecting")
            compare(row.busyRing.parent.width, 28)
            compare(row.busyRing.mapToItem(row.busyRing.parent, 0, 0).x, 6)
        }
    
        function test_recent_rows() {
            const day = new Date(2026, 11, 18, 9, 0)
            const file = createTemporaryObject(recentMaker, root, { y: 150, now: day,
                place: { path: "/Volumes/pelk/D1/Plates/shot_010.exr", isFolder: false, at: day } })
            const folder = createTemporaryObject(recentMaker, root, { y: 150, now: day,
                place: { path: "/Volumes/pelk/D1/Plates", isFolder: true, at: day } })
            waitForRendering(Frame.asked(folder))
            compare(findChild(file, "symbol").name, "doc")
            compare(findChild(folder, "symbol").name, "folder")
            compare(file.contentItem.title, "shot_010.exr")
            compare(file.contentItem.tooltip, "/Volumes/pelk/D1/Plates/shot_010.exr")
            compare(file.folder, "Plates")
            compare(findChild(file, "when").text, Labels.relativeDayText(day, day))
            // Both menus open the place, with the folder symbol for a file too.
            for (const row of [file, folder]) {
                compare(row.contextMenu.entries.length, 1)
                compare(row.contextMenu.entries[0].symbol, "folder")
            }
            compare(file.contextMenu.entries[0].title, "Open shot_010.exr")
            const spy = createTemporaryObject(spyMaker, root, { target: file, signalName: "open" })
            file.contextMenu.entries[0].run()
            compare(spy.count, 1)
        }
        Component { id: spyMaker; SignalSpy {} }
    }
}
