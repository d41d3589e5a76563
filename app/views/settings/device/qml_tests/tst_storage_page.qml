import QtQuick
import QtTest
import Pelk.Design
import Pelk.Settings
import Pelk.DeviceSettings
import Pelk.DeviceSettingsScenes

// The Storage page over its scene: the slider on the highest stop under the limit with the limit's
// own figure beside it, a move snapping to a stop and sent when the drag ends (nothing when it ends
// on the limit in force, back to it on a refusal), an assistive step sent at once, one stop
// disabling it; the disk row's texts, a
// pick shown at once and put back when refused, an away default naming this device's own disk,
// the menu's choosable disks, "Coming soon"; the drive list with its filter past 8 drives.
Item {
    id: root
    width: 900
    height: 1400

    Finding { id: find }
    DevicePagesScene { id: scene }
    QtObject {
        id: placesStandIn
        property var opened: []
        function openDrive(id, tab) { opened = opened.concat([id + " " + tab]) }
    }
    Component {
        id: pageOf
        StorageSettingsPage { width: 800; height: 1400; live: scene; places: placesStandIn }
    }

    TestCase {
        name: "StorageSettingsPage"
        when: windowShown

        function make(sceneName) {
            scene.setSoon([])
            scene.homeDisk = "Home"
            scene.scene = sceneName
            scene.clearCalls()
            const page = createTemporaryObject(pageOf, root)
            verify(page)
            return page
        }

        function test_theCardsStandInOrder16Apart() {
            const page = make("storage")
            const order = ["storageHeader", "diskCard", "limitCard", "drivesCard"]
            const items = order.map(n => find.named(page, n))
            for (let i = 1; i < items.length; ++i)
                compare(find.yIn(page, items[i]), find.yIn(page, items[i - 1]) + items[i - 1].height + 16, order[i])
            verify(!find.named(page, "storageError").visible)
            verify(!find.named(page, "storageOutcome").visible)
            verify(!find.named(page, "limitHeld").visible)
            verify(find.named(page, "diskRow").height >= 48)
            compare(find.named(page, "usageLine").text, "12 GB used \u00B7 30 GB limit \u00B7 120 GB free")
            const meter = find.named(page, "usageMeter")
            verify(Math.abs(meter.fraction - 0.4) < 1e-9, meter.fraction)
        }

        function test_theSliderSitsOnTheStopUnderTheLimitAndSnapsToStops() {
            const page = make("storage")
            const slider = find.named(page, "limitSlider")
            compare(slider.value, 1)
            compare(slider.to, 2)
            verify(slider.enabled)
            compare(find.named(page, "limitValue").text, "30 GB")
            compare(slider.Accessible.name, "Automatic cache limit")
            // Ending where the limit in force is sends nothing.
            page.commitLimit()
            page.moveLimit(1.5)
            compare(page.shownLimit, 50)
            compare(find.named(page, "limitValue").text, "50 GB")
            compare(find.named(page, "usageLine").text, "12 GB used \u00B7 50 GB limit \u00B7 120 GB free")
            page.commitLimit()
            compare(scene.calls(), ["setAutomaticLimit 50"])
            const outcome = find.named(page, "storageOutcome")
            tryVerify(() => outcome.visible, 60000)
            compare(outcome.tone, "success")
            compare(page.shownLimit, 50)
        }

        // An assistive tool's Increase and Decrease move the slider without a drag: each is one stop,
        // sent at once; a disabled slider sends nothing.
        function test_anAssistiveStepIsOneStopSentAtOnce() {
            let page = make("storage")
            let slider = find.named(page, "limitSlider")
            slider.Accessible.increaseAction()
            compare(page.shownLimit, 50)
            compare(scene.calls(), ["setAutomaticLimit 50"])
            tryVerify(() => find.named(page, "storageOutcome").visible, 60000)
            slider.Accessible.decreaseAction()
            compare(page.shownLimit, 20)
            slider.Accessible.decreaseAction()
            compare(page.shownLimit, 10)
            compare(slider.value, 0)
            compare(scene.calls(), ["setAutomaticLimit 50", "setAutomaticLimit 20", "setAutomaticLimit 10"])

            page = make("storageOneStop")
            slider = find.named(page, "limitSlider")
            slider.Accessible.increaseAction()
            slider.Accessible.decreaseAction()
            compare(scene.calls(), [])
        }

        function test_aRefusedLimitGoesBackToTheOneInForce() {
            const page = make("storage")
            scene.answerNext("setAutomaticLimit", "failed", "That change didn\u2019t save.")
            page.moveLimit(0)
            compare(page.shownLimit, 10)
            page.commitLimit()
            const outcome = find.named(page, "storageOutcome")
            tryVerify(() => outcome.visible, 60000)
            compare(outcome.text, "That change didn\u2019t save.")
            compare(outcome.tone, "warning")
            compare(page.shownLimit, 30)
            compare(find.named(page, "limitSlider").value, 1)
        }

        function test_oneStopDisablesTheSliderWithItsRangeKept() {
            const page = make("storageOneStop")
            const slider = find.named(page, "limitSlider")
            verify(!slider.enabled)
            compare(slider.from, 0)
            compare(slider.to, 1)
        }

        function test_theDiskRowAndItsMenu() {
            const page = make("storage")
            const row = find.named(page, "diskRow")
            compare(row.title, "Home (this device) \u00B7 120 GB free")
            compare(row.caption, "Drives you set up from now on keep their files here. Drives already set up don\u2019t move.")
            verify(!row.divider)
            const entries = page.diskMenuEntries
            compare(entries.map(e => e.title), ["Home (this device) \u00B7 120 GB free", "Backup \u00B7 900 GB free",
                                                "Travel \u00B7 0 bytes free"])
            compare(entries.map(e => e.enabled), [true, true, false])
            entries[1].run()
            // Shown before the service answers.
            compare(row.title, "Backup \u00B7 900 GB free")
            compare(scene.calls(), ["setDefaultDisk Backup"])
            const outcome = find.named(page, "storageOutcome")
            tryVerify(() => outcome.visible, 60000)
            compare(outcome.tone, "success")
            compare(row.title, "Backup \u00B7 900 GB free")
            // A conflict puts back the disk shown before.
            scene.answerNext("setDefaultDisk", "conflict", "Someone changed it meanwhile.")
            entries[0].run()
            compare(row.title, "Home (this device) \u00B7 120 GB free")
            tryVerify(() => outcome.text === "Someone changed it meanwhile.", 60000)
            compare(outcome.tone, "warning")
            compare(row.title, "Backup \u00B7 900 GB free")
        }

        function test_anAwayDefaultNamesThisDevicesOwnDisk() {
            const page = make("storageAway")
            const row = find.named(page, "diskRow")
            compare(row.title, "Travel isn\u2019t connected")
            compare(row.caption, "New drives are offered Home instead until it\u2019s back. The default stays Travel.")
            verify(row.divider)
            verify(find.named(page, "disksExcluded").visible)
            verify(find.named(page, "diskMenu").enabled)
            compare(page.diskMenuEntries.map(e => e.enabled), [true, true, false])
            scene.homeDisk = ""
            compare(row.caption, "New drives are offered this device instead until it\u2019s back. The default stays Travel.")
            // The engine's problem over every card, its take-over as the action; a held limit.
            const error = find.named(page, "storageError")
            verify(error.visible)
            compare(error.action, "Use this copy")
            mouseClick(find.named(error, "noticeAction"))
            compare(scene.calls(), ["takeOver"])
            verify(find.named(page, "limitHeld").visible)
            verify(!find.named(page, "limitSlider").enabled)
        }

        function test_freeUpSpaceWithNothingToOpenIsToldAndOpeningIsNot() {
            const page = make("storageAway")
            const outcome = find.named(page, "storageOutcome")
            mouseClick(find.named(find.named(page, "limitHeld"), "noticeAction"))
            compare(scene.calls(), ["openSystemSettings storage"])
            wait(0)
            verify(!outcome.visible)
            const sentence = "PELK DRIVE can\u2019t open a place to free up space on this desktop. Remove files you don\u2019t need from your home folder."
            scene.answerNext("openSystemSettings", "failed", sentence)
            mouseClick(find.named(find.named(page, "limitHeld"), "noticeAction"))
            tryVerify(() => outcome.visible, 60000)
            compare(outcome.text, sentence)
        }

        function test_comingSoonDisablesTheMenuWhateverTheState() {
            const page = make("storage")
            scene.setSoon(["defaultDisk"])
            verify(find.named(page, "diskSoonTag").visible)
            compare(find.named(page, "diskSoonTag").text, "Coming soon")
            verify(!find.named(page, "diskMenu").enabled)
        }

        function test_theDriveListAndItsFilter() {
            let page = make("storage")
            compare(find.allNamed(page, "drive:", []).map(r => r.caption),
                    ["Using the default", "Backup \u00B7 uses its own location", "Using the default"])
            compare(find.allNamed(page, "drive:", []).map(r => r.divider), [true, true, false])
            verify(!find.named(page, "filterRow").visible)
            mouseClick(find.named(find.named(page, "drive:d2"), "changeDrive"))
            compare(placesStandIn.opened, ["d2 device"])

            page = make("storageManyDrives")
            verify(find.named(page, "filterRow").visible)
            compare(find.named(page, "driveCount").text, "9 drives")
            compare(find.allNamed(page, "drive:", []).length, 9)
            page.filter = "AR"
            compare(find.allNamed(page, "drive:", []).map(r => r.title), ["Archive"])
            compare(find.named(page, "driveCount").text, "9 drives")
            page.filter = "zzz"
            compare(find.allNamed(page, "drive:", []).length, 0)
        }
    }
}
