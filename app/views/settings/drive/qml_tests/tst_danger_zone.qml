import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// A drive's Danger zone over the scripted service and a confirmation host, pressed as a person
// presses it: who sees it, the live service's "Coming soon", a retire confirmed by its typed name
// and answered, a failure tried again, the wait for other devices' uploads, the notices of a
// signed-out or offline session, a retired drive's countdown, and the card's measures.
Item {
    id: root
    width: 1100
    height: 900
    Environment.motionStill: true

    ConfirmHost { id: confirmer }
    Item { id: hosted; anchors.fill: parent; ViewEnvironment.confirmHost: confirmer }
    Item { id: unhosted; anchors.fill: parent }

    Component { id: sceneOf; DriveScene {} }
    Component { id: zoneOf; DriveDangerZone { width: 900 } }
    Component { id: callsOf; QtObject { property var calls: [] } }

    // The tab's present time, and a moment some days after it.
    readonly property var seen: new Date(2026, 0, 10, 12, 0)
    function daysOn(days) { return seen.getTime() + days * 86400000 }

    TestCase {
        name: "DriveDangerZone"
        when: windowShown

        function findNamed(item, name) {
            if (!item) return null
            if (item.objectName === name) return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found) return found
            }
            if (item.contentItem && item.contentItem !== item) return findNamed(item.contentItem, name)
            return null
        }
        function named(item, name) {
            const found = findNamed(item, name)
            verify(found, name)
            return found
        }
        function shown(item) {
            for (let i = item; i; i = i.parent)
                if (!i.visible) return false
            return true
        }
        // The zone over a drive made of `fields`, seen by `onlooker`, with `soon` as the features
        // coming soon (none unless given), under `parent` (the hosted item unless given).
        function make(fields, onlooker, soon, parent) {
            confirmer.dismiss()
            const scene = createTemporaryObject(sceneOf, root, { fields: fields, onlooker: onlooker || {} })
            scene.service.soonNames = soon || []
            // The page's part the zone stands on: its snapshot, onlooker, service and kept calls.
            const page = {
                drive: scene.live.driveSettings,
                context: scene.live.settingsContext,
                service: scene.service,
                keep: function(call, answered) {
                    if (call.answered) answered(call.outcome)
                    else call.finished.connect(answered)
                },
            }
            const zone = createTemporaryObject(zoneOf, parent || hosted, { page: page, now: seen })
            verify(zone)
            waitForRendering(Frame.asked(zone))
            return { scene: scene, zone: zone, service: scene.service }
        }
        function text(zone, name) { return named(zone, name).text }
        function press(zone, name) {
            const item = named(zone, name)
            verify(item.enabled, name + " is enabled")
            mouseClick(item)
        }
        function noticeAction(zone, name) { return named(named(zone, name), "noticeAction") }

        function test_onlyOwnersAndAdminsSeeIt_data() {
            return [
                { tag: "owner", role: "owner", seen: true },
                { tag: "admin", role: "admin", seen: true },
                { tag: "member", role: "member", seen: false },
                { tag: "guest", role: "guest", seen: false },
            ]
        }
        function test_onlyOwnersAndAdminsSeeIt(data) {
            const made = make({}, { role: data.role })
            compare(made.zone.visible, data.seen)
        }

        function test_theLiveServiceDrawsItAllButTheRetireIsComingSoon() {
            const made = make({ peopleCount: 12, linkCount: 2, teamBytes: 5e9 }, { role: "owner" }, ["retire"])
            const zone = made.zone
            compare(text(zone, "retireButton"), "Retire this drive\u2026")
            verify(!named(zone, "retireButton").enabled)
            verify(shown(named(zone, "retireSoon")))
            compare(text(zone, "retireSoon"), "Coming soon")
            compare(named(zone, "consequence-person.2").Accessible.name, "12 people lose it from their apps and Files")
            compare(named(zone, "consequence-link").Accessible.name, "2 share links stop working")
            compare(named(zone, "consequence-clock.arrow.circlepath").Accessible.name,
                    "5 GB kept for 30 days, then deleted for good")
            compare(text(zone, "timelineLeft"), "Today: hidden from everyone")
            compare(text(zone, "timelineMiddle"), "Bring it back any time before day 30")
            compare(text(zone, "timelineRight"), "Feb 9: deleted for good")
            compare(named(zone, "timelineBar").fraction, 0)
            // Under the pointer the key and its tag say why it waits.
            const help = zone.soonHelp
            verify(!help.shown)
            const keys = named(zone, "retireKeys")
            mouseMove(keys, keys.width / 2, keys.height / 2)
            tryVerify(() => help.shown)
            compare(help.text, "Retiring a drive from the app arrives with Bring it back. Nothing changed.")
        }

        function test_aRetireConfirmedByItsNameIsAnsweredAndCanBeBroughtBack() {
            const made = make({ peopleCount: 3, linkCount: 1 }, { role: "owner" })
            const zone = made.zone
            verify(!shown(named(zone, "retireSoon")))
            verify(!findNamed(zone, "consequence-link") || shown(named(zone, "consequence-link")))
            made.service.holding = true
            press(zone, "retireButton")
            verify(confirmer.confirm)
            compare(confirmer.confirm.title, "Retire Footage?")
            compare(confirmer.confirm.typeName, "Footage")
            compare(confirmer.confirm.verb, "Retire Footage")
            compare(confirmer.confirm.body, "It disappears from 3 people\u2019s apps and Files. 1 share link stops working. "
                                          + "Its files are kept for 30 days, then deleted for good. Nothing is deleted today.")
            confirmer.answer("verb")
            // In flight: the confirmation stays up with its busy text, the button waits.
            compare(confirmer.busy, "Retiring\u2026")
            verify(confirmer.confirm)
            compare(text(zone, "retireButton"), "Retiring\u2026")
            verify(!named(zone, "retireButton").enabled)
            compare(text(zone, "stateNotice"), "Retiring Footage\u2026")
            compare(made.service.calls, ["retireDrive d-1"])
            made.service.release()
            tryVerify(() => confirmer.confirm === null)
            tryCompare(named(zone, "timelineLeft"), "text", "Retired")
            verify(text(zone, "stateNotice").startsWith("Footage is retired. You can bring it back until "),
                   text(zone, "stateNotice"))
            compare(named(zone, "stateNotice").tone, "success")
            compare(text(zone, "retireButton"), "Retire this drive\u2026")
            verify(!named(zone, "retireButton").enabled)
            compare(text(zone, "timelineMiddle"), "30 days to bring it back")

            // Bringing it back asks nothing and shows the service's answer.
            made.service.holding = false
            made.service.script("bringBack", "notAvailableYet", "Bringing a drive back arrives in a later version.")
            compare(noticeAction(zone, "stateNotice").text, "Bring it back")
            mouseClick(noticeAction(zone, "stateNotice"))
            verify(confirmer.confirm === null)
            tryCompare(named(zone, "outcomeNotice"), "text", "Bringing a drive back arrives in a later version.")
            compare(named(zone, "outcomeNotice").tone, "quiet")
            compare(made.service.calls, ["retireDrive d-1", "bringBack d-1"])
        }

        function test_theServicesAnswerLeadsToItsState_data() {
            return [
                { tag: "not available yet", kind: "notAvailableYet",
                  sentence: "Retiring a drive from the app arrives with Bring it back. Nothing changed.",
                  notice: "", outcome: "Retiring a drive from the app arrives with Bring it back. Nothing changed.",
                  enabled: true },
                { tag: "failed", kind: "failed", sentence: "The team refused it. Nothing changed.",
                  notice: "The team refused it. Nothing changed.", outcome: "", enabled: true },
                { tag: "conflict", kind: "conflict", sentence: "Someone changed it meanwhile.",
                  notice: "Someone changed it meanwhile.", outcome: "", enabled: true },
            ]
        }
        function test_theServicesAnswerLeadsToItsState(data) {
            const made = make({}, { role: "admin" })
            const zone = made.zone
            made.service.script("retireDrive", data.kind, data.sentence)
            press(zone, "retireButton")
            confirmer.answer("verb")
            tryVerify(() => confirmer.confirm === null)
            compare(shown(named(zone, "stateNotice")), data.notice !== "")
            if (data.notice !== "") {
                compare(text(zone, "stateNotice"), data.notice)
                compare(named(zone, "stateNotice").tone, "warning")
                // Try again asks the confirmation as the button does.
                compare(noticeAction(zone, "stateNotice").text, "Try again")
                mouseClick(noticeAction(zone, "stateNotice"))
                compare(confirmer.confirm.title, "Retire Footage?")
                confirmer.answer("cancel")
            }
            compare(shown(named(zone, "outcomeNotice")), data.outcome !== "")
            if (data.outcome !== "") compare(text(zone, "outcomeNotice"), data.outcome)
            compare(named(zone, "retireButton").enabled, data.enabled)
            compare(text(zone, "timelineLeft"), "Today: hidden from everyone")
        }

        function test_waitingForOtherDevicesUploadsSendsNothing() {
            const made = make({ uploadsElsewhere: { count: 7, device: "Studio iMac" } }, { role: "owner" })
            const zone = made.zone
            press(zone, "retireButton")
            compare(confirmer.confirm.alternate, "Wait for them")
            confirmer.answer("alternate")
            verify(confirmer.confirm === null)
            compare(text(zone, "outcomeNotice"), "Waiting for uploads on other devices arrives with Retire.")
            compare(made.service.calls, [])
            // A cancel leaves everything as it was.
            press(zone, "retireButton")
            confirmer.answer("cancel")
            compare(made.service.calls, [])
        }

        function test_theSessionsNotice_data() {
            return [
                { tag: "signed out and offline", signedIn: false, online: false,
                  notice: "Sign in again to retire this drive.", action: "Sign in" },
                { tag: "offline", signedIn: true, online: false,
                  notice: "You\u2019re offline. Retiring needs a connection so everyone\u2019s apps hear about it at once.",
                  action: "" },
            ]
        }
        function test_theSessionsNotice(data) {
            const made = make({}, { role: "owner", signedIn: data.signedIn, online: data.online })
            const zone = made.zone
            compare(text(zone, "accessNotice"), data.notice)
            verify(!named(zone, "retireButton").enabled)
            compare(shown(named(zone, "stateNotice")), false)
            if (data.action !== "") {
                compare(noticeAction(zone, "accessNotice").text, data.action)
                mouseClick(noticeAction(zone, "accessNotice"))
                compare(made.service.calls, ["signIn"])
            } else {
                verify(!shown(noticeAction(zone, "accessNotice")))
            }
        }

        function test_aRetiredDriveCountsDownItsDays() {
            const made = make({ retiredUntil: daysOn(12), retiredBy: "Ana" }, { role: "owner" })
            const zone = made.zone
            compare(text(zone, "timelineLeft"), "Retired")
            compare(text(zone, "timelineMiddle"), "12 days to bring it back")
            compare(text(zone, "timelineRight"), "Jan 22: deleted for good")
            fuzzyCompare(named(zone, "timelineBar").fraction, 0.6, 1e-9)
            compare(text(zone, "stateNotice"), "Ana retired Footage a moment ago. You can bring it back until Jan 22.")
            verify(!named(zone, "retireButton").enabled)
        }

        function test_withoutAConfirmationHostTheButtonDoesNothing() {
            const made = make({}, { role: "owner" }, [], unhosted)
            press(made.zone, "retireButton")
            verify(confirmer.confirm === null)
            compare(made.service.calls, [])
            compare(text(made.zone, "retireButton"), "Retire this drive\u2026")
        }

        function test_theCardsMeasures() {
            const zone = make({ linkCount: 1 }, { role: "owner" }).zone
            const card = named(zone, "dangerCard")
            compare(card.radius, 12)
            compare(card.border.width, 1)
            const keys = named(zone, "retireKeys")
            const title = named(zone, "retireTitle")
            // Padded 24: the retire row's icon starts 24 in from the card's edge, 40 wide.
            const first = named(zone, "consequence-person.2")
            const origin = first.mapToItem(card, 0, 0)
            compare(origin.x, 24)
            const last = named(zone, "consequence-clock.arrow.circlepath")
            const link = named(zone, "consequence-link")
            // Three tiles 16 apart across the card's width.
            compare(link.mapToItem(card, 0, 0).x - (origin.x + first.width), 16)
            compare(last.mapToItem(card, 0, 0).x + last.width, card.width - 24)
            verify(keys.mapToItem(card, 0, 0).x + keys.width <= card.width - 24)
            verify(title.mapToItem(card, 0, 0).x >= 24 + 40 + 16)
        }
    }
}
