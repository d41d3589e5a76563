import QtQuick
import QtTest
import Pelk.Design
import Pelk.Settings
import Pelk.DeviceSettings
import Pelk.DeviceSettingsScenes

// The General page over its scene: the column of its cards 16 apart inside the page frame, the
// startup switch showing its new value at once and going back on a refusal with the sentence and
// "Try again", the notice kinds with their dividers or the single row when notices are off, the
// loading placeholders and the signed-out notice first under the header, the appearance stored
// and applied to the whole application, and a page taller than its window scrolling to its end.
Item {
    id: root
    width: 900
    height: 1400

    Finding { id: find }
    Probe { id: probe }
    DevicePagesScene { id: scene }
    Component {
        id: pageOf
        GeneralSettingsPage {
            width: 800
            height: 1400
            live: scene
            shortcut: Component { Rectangle { objectName: "shortcutStandIn"; implicitHeight: 48; implicitWidth: 200 } }
        }
    }

    TestCase {
        name: "GeneralSettingsPage"
        when: windowShown

        function make(sceneName, h) {
            scene.scene = sceneName
            scene.clearCalls()
            const page = createTemporaryObject(pageOf, root, h ? { height: h } : {})
            verify(page)
            return page
        }
        function rowsOf(card) { return find.allNamed(card, "kind:", []) }

        function test_theCardsStandInOrder16ApartInThePageFrame() {
            const page = make("general")
            const order = ["generalHeader", "startupCard", "notificationsCard", "searchCard", "appearanceCard", "filesCard"]
            const items = order.map(n => find.named(page, n))
            items.forEach((item, i) => verify(item && item.visible, order[i]))
            verify(!find.named(page, "signedOutNotice").visible)
            verify(!find.named(page, "generalNotice").visible)
            for (let i = 1; i < items.length; ++i)
                compare(find.yIn(page, items[i]), find.yIn(page, items[i - 1]) + items[i - 1].height + 16, order[i])
            // The frame: 8 in from the sides, 16 from the top.
            compare(items[0].mapToItem(page.contentItem, 0, 0).x, 8)
            compare(find.yIn(page, items[0]), 16)
            compare(items[1].width, 800 - 16)
            verify(find.named(page, "shortcutStandIn"))
            for (const row of ["loginRow", "appearanceRow", "extensionOn"]) verify(find.named(page, row).height >= 48, row)
        }

        function test_threeKindsWithDividersButTheLast() {
            const page = make("general")
            const rows = rowsOf(find.named(page, "notificationsCard"))
            compare(rows.map(r => r.title), ["A device wants to join", "A save finished landing",
                                             "This device is running out of room"])
            compare(rows.map(r => r.divider), [true, true, false])
            compare(rows.map(r => find.named(r, "kindSwitch").checked), [true, true, false])
            verify(!find.named(page, "notificationsOff").visible)
            verify(!find.named(page, "notificationsLoading").visible)
        }

        function test_theStartupSwitchShowsItsValueAtOnceAndGoesBackOnARefusal() {
            const page = make("general")
            const row = find.named(page, "loginRow")
            const toggle = find.named(page, "loginSwitch")
            compare(row.caption, "PELK DRIVE opens when you open it. Drives stay unmounted until then.")
            scene.answerNext("setOpenAtLogin", "failed", "That change didn\u2019t save. Nothing else was changed.")
            mouseClick(toggle)
            // Before the service answers.
            compare(row.caption, "Your drives are ready before you open an app")
            compare(toggle.checked, true)
            compare(scene.calls(), ["setOpenAtLogin on"])
            const notice = find.named(page, "generalNotice")
            tryVerify(() => notice.visible, 60000)
            compare(notice.text, "That change didn\u2019t save. Nothing else was changed.")
            compare(notice.action, "Try again")
            compare(row.caption, "PELK DRIVE opens when you open it. Drives stay unmounted until then.")
            compare(toggle.checked, false)
            // A later change that succeeds leaves the notice; Try again clears it and refreshes.
            scene.answerNext("setOpenAtLogin", "done", "Saved on this device only.")
            mouseClick(toggle)
            tryVerify(() => page.calls.length === 0, 60000)
            compare(toggle.checked, true)
            verify(notice.visible)
            mouseClick(find.named(notice, "noticeAction"))
            verify(!notice.visible)
            compare(scene.calls(), ["setOpenAtLogin on", "setOpenAtLogin on", "refresh"])
        }

        function test_aRefusedNoticeKindGoesBack() {
            const page = make("general")
            const rows = rowsOf(find.named(page, "notificationsCard"))
            const toggle = find.named(rows[2], "kindSwitch")
            scene.answerNext("setNotification", "failed", "No.")
            mouseClick(toggle)
            compare(toggle.checked, true)
            compare(scene.calls(), ["setNotification lowOnRoom on"])
            tryVerify(() => find.named(page, "generalNotice").visible, 60000)
            compare(toggle.checked, false)
            compare(find.named(rows[0], "kindSwitch").checked, true)
        }

        function test_loadingAndSignedOut() {
            const page = make("generalLoading")
            const row = find.named(page, "loginRow")
            compare(row.caption, "")
            verify(!find.named(page, "loginSwitch").visible)
            const header = find.named(page, "generalHeader")
            const signedOut = find.named(page, "signedOutNotice")
            verify(signedOut.visible)
            compare(signedOut.text, "Signed out. Sign in to see your drives.")
            compare(find.yIn(page, signedOut), find.yIn(page, header) + header.height + 16)
            verify(find.named(page, "notificationsLoading").visible)
            verify(find.named(page, "extensionLoading").visible)
            compare(rowsOf(find.named(page, "notificationsCard")).length, 0)
            mouseClick(find.named(signedOut, "noticeAction"))
            compare(scene.calls(), ["signIn"])
        }

        function test_noticesOffIsOneRowAndTheSaveErrorIsTheFootNotice() {
            const page = make("generalOff")
            verify(find.named(page, "notificationsOff").visible)
            compare(find.named(page, "notificationsOff").title, "Notifications are off for PELK DRIVE in Settings")
            compare(rowsOf(find.named(page, "notificationsCard")).length, 0)
            const off = find.named(page, "extensionOff")
            verify(off.visible)
            compare(off.text, "Turn on the Files extension to see badges and use right-click menus")
            const notice = find.named(page, "generalNotice")
            verify(notice.visible)
            compare(notice.text, "The notice switches couldn\u2019t be read. Nothing was changed.")
            compare(find.named(page, "loginRow").caption, "Your drives are ready before you open an app")
            mouseClick(find.named(off, "noticeAction"))
            mouseClick(find.named(page, "openNotifications"))
            compare(scene.calls(), ["openSystemSettings finderExtension", "openSystemSettings notifications"])
        }

        function test_aSettingsPlaceNothingOpensIsToldInTheFootNotice() {
            const page = make("generalOff")
            const sentence = "PELK DRIVE can\u2019t open Notifications on this desktop. Look for them in your desktop\u2019s settings."
            scene.answerNext("openSystemSettings", "failed", sentence)
            mouseClick(find.named(page, "openNotifications"))
            tryCompare(find.named(page, "generalNotice"), "text", sentence)
            verify(find.named(page, "generalNotice").visible)
        }

        function test_choosingAnAppearanceChangesTheWholeApplication() {
            const page = make("general")
            const well = find.named(page, "appearanceWell")
            compare(well.selection, "system")
            compare(well.options.map(o => o.title), ["Match the system", "Light", "Dark"])
            const lightInk = probe.ink.r
            mouseClick(well.segmentAt(2))
            compare(scene.devicePages.appearance, "dark")
            compare(well.selection, "dark")
            verify(probe.dark)
            verify(probe.ink.r > lightInk + 0.5, probe.ink.r)
            mouseClick(well.segmentAt(0))
            compare(scene.devicePages.appearance, "system")
            scene.devicePages.chooseAppearance("light")
            verify(!probe.dark)
            compare(probe.ink.r, lightInk)
            scene.devicePages.chooseAppearance("sepia")
            compare(scene.devicePages.appearance, "light")
            scene.devicePages.chooseAppearance("system")
        }

        function test_aPageTallerThanItsWindowScrollsToItsEnd() {
            const page = make("generalOff", 400)
            verify(page.contentHeight > page.height)
            page.contentY = page.contentHeight - page.height
            const last = find.named(page, "generalNotice")
            const bottom = last.mapToItem(page, 0, last.height).y
            verify(bottom <= page.height - 88 + 0.5, bottom)
            verify(bottom > 0)
        }
    }
}
