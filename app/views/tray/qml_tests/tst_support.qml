import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Tray
import Pelk.TrayScenes

// The support panel over its scene's models: its stack and row, a collection from the press to
// its note, Hide file paths, the alert with nothing owed (Cancel and Reconnect), the safeguards'
// question with bytes owed, and the button while the agent reconnects.
Item {
    id: root
    width: 440
    height: 400

    Component {
        id: sceneMaker
        SupportScene {}
    }
    Component {
        id: panelMaker
        DiagnosticsPanel {
            width: 424
        }
    }

    TestCase {
        name: "DiagnosticsPanel"
        when: windowShown

        function make(sceneName) {
            const scene = createTemporaryObject(sceneMaker, root)
            scene.scene = sceneName
            tryCompare(scene, "ready", true)
            const panel = createTemporaryObject(panelMaker, root, {
                diagnostics: scene.diagnostics, agent: scene.agent, transfers: scene.transfers,
                safeguards: scene.safeguards
            })
            verify(panel)
            waitForRendering(Frame.asked(panel))
            return { scene: scene, panel: panel }
        }
        function child(panel, name) { return findChild(panel, name) }
        function yIn(panel, item) { return item.mapToItem(panel, 0, 0).y }
        function sameColour(a, b) {
            return Math.abs(a.r - b.r) < 1 / 255 && Math.abs(a.g - b.g) < 1 / 255 && Math.abs(a.b - b.b) < 1 / 255
        }

        function test_the_stack_and_the_row() {
            const s = make("idle")
            const p = s.panel
            const title = child(p, "title"), row = child(p, "buttons"), note = child(p, "note")
            compare(title.text, "Support")
            compare(title.font.weight, Tokens.textStyle("headline").weight)
            compare(title.font.pixelSize, Tokens.textStyle("headline").pixelSize)
            compare(yIn(p, title), 0)
            compare(yIn(p, row), title.height + 12)
            compare(yIn(p, note), yIn(p, row) + row.height + 12)
            compare(title.x, 0)
            compare(row.x, 0)
            compare(note.x, 0)
            // The note: caption, secondary grey, wrapping across the panel.
            compare(note.font.pixelSize, Tokens.textStyle("caption").pixelSize)
            verify(sameColour(note.color, p.Environment.palette.ink2))
            compare(note.width, 424)
            compare(note.wrapMode, Text.Wrap)
            compare(note.text, "Zips this device's logs, its drive list and its versions into Downloads, with tokens, keys, share passwords and signed URLs removed. Nothing is sent: read the bundle, then decide.")
            verify(note.lineCount > 1)
            // Collect, Reconnect, then the checkbox at the trailing edge; no spinner while idle.
            const collect = child(p, "collect"), reconnect = child(p, "reconnect"), hide = child(p, "hidePaths")
            compare(collect.text, "Collect diagnostics")
            compare(collect.x, 0)
            verify(!child(p, "spinner").visible)
            verify(reconnect.x > collect.x + collect.width)
            compare(reconnect.text, "Reconnect")
            verify(reconnect.enabled)
            compare(hide.text, "Hide file paths")
            compare(hide.x + hide.width, row.width)
            verify(!hide.checked)
            // Centred in the row.
            for (const item of [collect, reconnect, hide])
                compare(item.y + item.height / 2, row.height / 2)
        }

        function test_a_collection_from_press_to_note() {
            const s = make("idle")
            const p = s.panel
            const collect = child(p, "collect")
            mouseClick(collect)
            tryCompare(s.scene, "collections", 1)
            verify(p.diagnostics.working)
            compare(child(p, "note").text, "Collecting. This takes a few seconds.")
            verify(child(p, "spinner").visible)
            verify(!collect.enabled)
            verify(!child(p, "hidePaths").enabled)
            // A second press, disabled or not, starts nothing.
            mouseClick(collect)
            p.diagnostics.collectPressed(p.safeguards)
            wait(0)
            compare(s.scene.collections, 1)
            s.scene.releaseCollection()
            tryCompare(p.diagnostics, "working", false)
            compare(child(p, "note").text,
                    "Wrote pelkDrive-diagnostics-2026-12-19-101500.tar.gz to Downloads. Open it and read manifest.txt before you send it.")
            compare(s.scene.shown, 1)
            verify(!child(p, "spinner").visible)
            verify(collect.enabled)
            verify(child(p, "hidePaths").enabled)
        }

        function test_hide_file_paths_sets_the_model() {
            const s = make("idle")
            const hide = child(s.panel, "hidePaths")
            mouseClick(hide)
            verify(s.panel.diagnostics.hidePaths)
            verify(hide.checked)
            verify(child(hide, "check").visible)
            mouseClick(hide)
            verify(!s.panel.diagnostics.hidePaths)
        }

        function test_nothing_owed_asks_in_the_alert() {
            const s = make("idle")
            const p = s.panel
            mouseClick(child(p, "reconnect"))
            verify(p.askingReconnect)
            compare(p.safeguards.panelKind, "")
            let alert = p.reconnectAlert
            verify(alert)
            compare(alert.alert.title, "Reconnect PELK DRIVE?")
            compare(alert.alert.message, p.reconnectFlow.alertMessage())
            verify(alert.alert.message.indexOf("That includes") < 0)
            compare(alert.alert.buttons, ["Reconnect", "Cancel"])
            waitForRendering(Frame.asked(alert.contentItem))
            mouseClick(findChild(alert.contentItem, "button1"))
            verify(!p.askingReconnect)
            compare(p.reconnectAlert, null)
            wait(0)
            verify(!p.agent.reconnecting)

            mouseClick(child(p, "reconnect"))
            alert = p.reconnectAlert
            waitForRendering(Frame.asked(alert.contentItem))
            mouseClick(findChild(alert.contentItem, "button0"))
            verify(!p.askingReconnect)
            tryCompare(p.agent, "reconnecting", true)
            compare(p.agent.status, "Reconnecting…")
            compare(child(p, "reconnect").text, "Reconnecting…")
            verify(!child(p, "reconnect").enabled)
            // The settle ends the reconnect.
            tryVerify(function () { s.scene.endSettle(); return !p.agent.reconnecting })
            compare(child(p, "reconnect").text, "Reconnect")
        }

        function test_bytes_owed_ask_the_safeguards_instead() {
            const s = make("owed")
            const p = s.panel
            verify(p.reconnectFlow.owesBytes())
            mouseClick(child(p, "reconnect"))
            verify(!p.askingReconnect)
            compare(p.reconnectAlert, null)
            compare(p.safeguards.panelKind, "question")
            compare(p.safeguards.title, "Reconnect")
            compare(p.safeguards.confirmWords, "Reconnect")
            verify(p.safeguards.cost.indexOf("That includes 1.5 GB saved here and not uploaded yet") >= 0)
            verify(!p.agent.reconnecting)
            p.safeguards.confirm(false)
            tryCompare(p.agent, "reconnecting", true)
            compare(p.agent.status, "Reconnecting… 1 up, 1.5 GB owed still to ship")
        }

        function test_while_reconnecting_the_button_waits() {
            const s = make("reconnecting")
            const reconnect = child(s.panel, "reconnect")
            compare(reconnect.text, "Reconnecting…")
            verify(!reconnect.enabled)
            mouseClick(reconnect)
            verify(!s.panel.askingReconnect)
        }
    }
}
