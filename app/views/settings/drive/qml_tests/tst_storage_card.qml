import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// The storage card over the scripted service, pressed as a person presses it: the switch turned on
// and Cancel; a limit dragged on the bar and saved, or saved and refused; the switch turned off
// with a limit stored, refused; the away disk's two buttons and the nearly-full warning's; what
// shows while measuring and with nothing on this device; and the card's padding and icon.
Item {
    id: root
    width: 720
    height: 900
    Environment.motionStill: true

    readonly property real gb: 1000000000

    Component {
        id: cardOf
        DriveStorageCard { width: 680 }
    }
    Component {
        id: serviceOf
        ScriptedDriveService {}
    }

    TestCase {
        name: "DriveStorageCard"
        when: windowShown

        // Footage: 48 GB of cache, 300 GB free on Home, sharing a 60 GB automatic limit.
        function make(fields) {
            const service = createTemporaryObject(serviceOf, root)
            const f = Object.assign({ name: "Footage", appDefault: "Home", used: 48 * root.gb, free: 300 * root.gb,
                                      keptOffline: 2 * root.gb, diskTotal: 1000 * root.gb, sharedLimitGB: 60,
                                      maxLimitGB: 300 }, fields || {})
            const card = createTemporaryObject(cardOf, root, { service: service, drive: DriveSamples.drive(f) })
            verify(card)
            waitForRendering(Frame.asked(card))
            return { card: card, service: service }
        }
        function named(item, name) {
            if (item.objectName === name) return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = named(item.children[i], name)
                if (found) return found
            }
            return null
        }
        function shown(item) {
            for (let at = item; at; at = at.parent)
                if (!at.visible) return false
            return true
        }
        function press(card, name) {
            const item = named(card, name)
            verify(item, name)
            verify(shown(item), name + " is shown")
            mouseClick(item)
        }

        function test_theSwitchOnShowsTheSaveRowAndCancelTurnsItOff() {
            const made = make()
            const card = made.card
            verify(!card.model.editable)
            verify(!shown(named(card, "saveRow")))
            compare(named(card, "limitExplanation").text, "Shares the 60 GB automatic limit with your other drives.")
            press(card, "ownSwitch")
            verify(card.model.ownOn)
            verify(card.model.editable)
            verify(shown(named(card, "saveRow")))
            compare(named(card, "shownLimit").text, "60 GB")
            compare(named(card, "saveExplanation").text, "Applies on this device at once. Nothing is cleared.")
            press(card, "cancelButton")
            verify(!card.model.ownOn)
            verify(!named(card, "ownSwitch").checked)
            verify(!shown(named(card, "saveRow")))
            compare(made.service.calls, [])
        }

        function test_aDraggedLimitIsSavedOnlyBySave_data() {
            return [
                { tag: "saved", kind: "done", sentence: "Saved. Footage keeps at most 30 GB of cache.", row: false,
                  tone: "success" },
                { tag: "refused", kind: "failed", sentence: "That change didn’t save.", row: true, tone: "warning" },
            ]
        }
        function test_aDraggedLimitIsSavedOnlyBySave(data) {
            const made = make({ ownLimitGB: 80 })
            const card = made.card
            made.service.script("setDriveLimit", data.kind, data.sentence)
            made.service.holding = true
            const bar = named(card, "storageBar")
            verify(card.model.editable)
            // A drag sets the bar's limit at each move, as this does.
            bar.gb = 30
            compare(card.model.shownLimitGB, 30)
            verify(shown(named(card, "saveRow")))
            compare(named(card, "saveExplanation").text,
                    "Saving clears 18 GB of cache from this device now. It downloads again when opened. Kept offline files stay.")
            compare(made.service.calls, [])
            press(card, "saveButton")
            compare(made.service.calls, ["setDriveLimit d-1 30"])
            compare(named(card, "saveButton").text, "Saving…")
            verify(!named(card, "saveButton").enabled)
            verify(!named(card, "cancelButton").enabled)
            verify(!named(card, "ownSwitch").enabled)
            made.service.release()
            tryVerify(() => !card.model.saving)
            compare(shown(named(card, "saveRow")), data.row)
            compare(card.model.shownLimitGB, 30)
            compare(named(card, "cardOutcome").text, data.sentence)
            compare(card.model.outcomeTone, data.tone)
        }

        function test_aSwitchOffThatFailsLeavesItOn() {
            const made = make({ ownLimitGB: 80 })
            const card = made.card
            made.service.script("setDriveLimit", "failed", "The limit stayed at 80 GB.")
            made.service.holding = true
            press(card, "ownSwitch")
            compare(made.service.calls, ["setDriveLimit d-1 none"])
            verify(!named(card, "ownSwitch").enabled)
            made.service.release()
            tryVerify(() => !card.model.saving)
            verify(card.model.ownOn)
            verify(named(card, "ownSwitch").checked)
            compare(named(card, "cardOutcome").text, "The limit stayed at 80 GB.")
            // With nothing stored, off sends nothing.
            const plain = make()
            press(plain.card, "ownSwitch")
            press(plain.card, "ownSwitch")
            compare(plain.service.calls, [])
        }

        function test_theAwayDiskUsesThisDeviceForNowAndRefreshes() {
            const made = make({ locationMissing: true, location: { name: "Archive", isInternal: false, connected: false } })
            const card = made.card
            verify(!shown(named(card, "storageBar")))
            verify(!shown(named(card, "legend")))
            compare(named(card, "diskTag").text, "Not connected")
            compare(named(card, "diskIcon").opacity, 0.6)
            compare(named(card, "figure").text, "Not here right now")
            compare(named(card, "useDefaultButton").text, "Use Home until Archive is back")
            made.service.script("answerAwayDisk", "done", "Using this device until it’s back.")
            press(card, "useDefaultButton")
            press(card, "refreshButton")
            compare(made.service.calls, ["answerAwayDisk d-1 1", "refresh"])
            tryCompare(named(card, "cardOutcome"), "text", "Using this device until it’s back.")
            // The own-limit row still works.
            press(card, "ownSwitch")
            verify(shown(named(card, "saveRow")))
        }

        function test_aNearlyFullDiskOffersToFreeUpSpace() {
            const made = make({ diskLow: true, free: 6 * root.gb })
            const low = named(made.card, "lowNotice")
            verify(shown(low))
            compare(low.text, "Home is nearly full: 6 GB free. New files may not stay on this device.")
            const button = named(low, "noticeAction")
            verify(button, "the notice's action")
            mouseClick(button)
            compare(made.service.calls, ["openSystemSettings storage"])
        }

        function test_measuringAndNothingHere() {
            const measuring = make({ measuring: true, diskLow: true }).card
            verify(!named(measuring, "ownSwitch").enabled)
            verify(!measuring.model.editable)
            verify(shown(named(measuring, "figurePlaceholder")))
            compare(named(measuring, "figurePlaceholder").width, 96)
            compare(named(measuring, "figureLine").text, "Measuring…")
            verify(shown(named(measuring, "legendPlaceholders")))
            verify(!shown(named(measuring, "lowNotice")))
            const empty = make({ used: 0, keptOffline: 0, waitingBytes: 0 }).card
            verify(!shown(named(empty, "legend")))
            compare(named(empty, "nothingYet").text,
                    "Nothing from Footage is on this device yet. Files land here as you open them.")
            compare(named(empty, "figure").text, "0 bytes")
        }

        function test_thePaddingTheIconAndTheLegend() {
            const card = make({ waitingFiles: 1, waitingBytes: 1 * root.gb, keptFolders: 1 }).card
            const icon = named(card, "diskIcon")
            compare(icon.width, 48)
            compare(icon.height, 48)
            const top = named(card, "topRow")
            const plate = card.mapFromItem(top, 0, 0)
            // The plate pads its rows 16 in and 4 down; the card's column 8 and 24 more.
            compare(plate.x, 24)
            compare(plate.y, 28)
            const legend = named(card, "legend")
            const figures = []
            for (let i = 0; i < legend.children.length; ++i)
                if (legend.children[i].objectName === "legendFigure") figures.push(legend.children[i].Accessible.name)
            compare(figures, ["Kept offline, 2 GB, 1 folder", "Waiting to upload, 1 GB, 1 file",
                              "Cache, 48 GB, shares the 60 GB limit", "Free, 300 GB, 649 GB is other files"])
        }
    }
}
