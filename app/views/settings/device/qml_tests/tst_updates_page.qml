import QtQuick
import QtTest
import Pelk.Design
import Pelk.Settings
import Pelk.DeviceSettings
import Pelk.DeviceSettingsScenes

// The Updates page over its scene: its header and one card 16 apart, the one row of each state
// with its control, offline over an update that is ready, a copy with no feed offering no check,
// and every button starting the check.
Item {
    id: root
    width: 900
    height: 600

    Finding { id: find }
    DevicePagesScene { id: scene }
    Component {
        id: pageOf
        UpdatesSettingsPage { width: 800; height: 600; live: scene }
    }

    TestCase {
        name: "UpdatesSettingsPage"
        when: windowShown

        function test_eachStateItsRow_data() {
            return [
                { tag: "offline", scene: "updatesOffline", button: "",
                  title: "Can\u2019t check while you\u2019re offline. PELK DRIVE will look again when you\u2019re back." },
                { tag: "ready", scene: "updatesReady", button: "Update", title: "PELK DRIVE 1.5.0 is ready" },
                { tag: "upToDate", scene: "updatesUpToDate", button: "Check for updates",
                  title: "PELK DRIVE 1.4.0 is up to date" },
                { tag: "checking", scene: "updatesChecking", button: "", title: "Checking\u2026" },
                { tag: "says", scene: "updatesSays", button: "Check for updates", title: "Ready. Last checked: never" },
                // No feed is set for the copy: nothing offers a check that could only fail.
                { tag: "noFeed", scene: "updatesNoFeed", button: "",
                  title: "Updates are off: no update feed is set for this copy" },
            ]
        }
        function test_eachStateItsRow(data) {
            scene.scene = data.scene
            scene.clearCalls()
            const page = createTemporaryObject(pageOf, root)
            const header = find.named(page, "updatesHeader")
            const card = find.named(page, "updatesCard")
            compare(find.yIn(page, card), find.yIn(page, header) + header.height + 16)
            const row = find.named(page, "updatesRow")
            compare(row.title, data.title)
            verify(!row.divider)
            const button = find.named(page, "updatesButton")
            compare(button.visible, data.button !== "")
            compare(find.named(page, "updatesSpinner").visible, data.tag === "checking")
            if (data.button === "") return
            compare(button.text, data.button)
            compare(button.prominent, data.tag === "ready")
            mouseClick(button)
            compare(scene.calls(), ["checkForUpdates"])
        }

        function test_lastCheckedYesterday() {
            scene.scene = "updatesUpToDate"
            const page = createTemporaryObject(pageOf, root)
            compare(find.named(page, "updatesRow").caption, "Last checked Yesterday")
        }
    }
}
