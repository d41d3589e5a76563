import QtQuick
import QtTest
import Pelk.Design
import Pelk.Settings
import Pelk.DeviceSettings
import Pelk.DeviceSettingsScenes

// The Account page over its scene: its three layouts, the loading placeholders, its own device
// shelf (this device ringed and tagged, the line texts, the empty line without a count) or the
// host's devices view in its place; signing out at once with nothing uploading and after the
// question with 3, and a page opened to confirm a sign-out always asking, never signing out unasked.
Item {
    id: root
    width: 900
    height: 1400

    Finding { id: find }
    DevicePagesScene { id: scene }
    ConfirmHost { id: confirmer }
    Component {
        id: pageOf
        AccountSettingsPage { width: 800; live: scene; host: confirmer }
    }
    Component { id: hostDevicesOf; Rectangle { objectName: "hostDevicesStandIn"; implicitHeight: 120 } }

    TestCase {
        name: "AccountSettingsPage"
        when: windowShown

        function make(sceneName, extra) {
            confirmer.dismiss()
            scene.setSoon(["accountWeb"])
            scene.scene = sceneName
            scene.clearCalls()
            const page = createTemporaryObject(pageOf, root, extra || {})
            verify(page)
            return page
        }
        function shown(page, name) { const item = find.named(page, name); return !!item && item.visible }

        function test_theAccountLayout() {
            const page = make("account")
            verify(!shown(page, "accountHeader"))
            verify(shown(page, "headRow") && shown(page, "ownShelf") && shown(page, "accountActions"))
            verify(!shown(page, "offlineNotice") && !shown(page, "accountFoot") && !shown(page, "signedOutCard"))
            const head = find.named(page, "headRow")
            const shelf = find.named(page, "ownShelf")
            const actions = find.named(page, "accountActions")
            compare(shelf.y, head.y + head.height + 24)
            compare(actions.y, shelf.y + shelf.height + 24)
            compare(find.named(page, "accountAvatar").size, 64)
            compare(find.named(page, "accountName").text, "Ana Lima")
            compare(find.named(page, "accountEmail").text, "ana@northwind.test")
            compare(find.named(page, "accountRole").role, "admin")
            compare(find.named(page, "accountOrg").text, "Northwind Studio")
            // The web's row: coming, its button disabled.
            verify(shown(page, "webSoonTag"))
            verify(!find.named(page, "openWeb").enabled)
            verify(find.named(page, "signOut").enabled)
        }

        function test_theOwnShelfThisDeviceRingedAndTagged() {
            const page = make("account")
            const shelf = find.named(page, "ownShelf")
            compare(shelf.title, "Your devices")
            compare(shelf.count, 3)
            const tiles = find.allNamed(shelf, "deviceTile:", [])
            compare(tiles.map(t => t.name), ["Ana's Laptop", "Studio Mac mini", "Edit Bay"])
            compare(tiles.map(t => t.lineText), ["Laptop \u00B7 Approved", "Mac mini \u00B7 Last seen 2 days ago", "Approved"])
            compare(tiles.map(t => t.symbol), ["laptopcomputer", "desktopcomputer", "display"])
            compare(tiles.map(t => t.thisDevice), [true, false, false])
            verify(tiles[0].border.color !== Qt.rgba(0, 0, 0, 0))
            compare(tiles[1].border.color, Qt.rgba(0, 0, 0, 0))
            compare(tiles[0].accessibleName, "Ana's Laptop, this device, Laptop \u00B7 Approved")
            compare(tiles.map(t => t.hasSignOut), [false, true, false])
            compare(tiles.map(t => t.removeTitle), ["Remove this device", "Remove", "Remove"])
            // Columns at least 288 wide, 16 apart.
            // The grid lays its tiles out once the page is polished.
            tryVerify(() => tiles[1].x - tiles[0].x === tiles[0].width + 16 && tiles[2].x === 0, 60000)
            compare(tiles[2].y, tiles[0].y + Math.max(tiles[0].height, tiles[1].height) + 16)
            verify(tiles[0].width >= 288)
            // The shelf's questions are asked and change nothing.
            tiles[1].signOut()
            compare(confirmer.confirm.title, "Sign Studio Mac mini out?")
            confirmer.answer("verb")
            compare(scene.calls(), [])
        }

        function test_loadingAndNoDevices() {
            let page = make("accountLoading")
            verify(shown(page, "avatarPlaceholder"))
            compare(find.named(page, "avatarPlaceholder").width, 64)
            verify(!shown(page, "accountAvatar"))
            compare(find.allNamed(page, "placeholderTile:", []).length, 2)
            compare(find.named(page, "ownShelf").count, -1)
            verify(!shown(page, "shelfCount"))

            page = make("accountNoDevices")
            verify(shown(page, "noDevices"))
            compare(find.named(page, "noDevices").text, "Your devices aren\u2019t listed yet.")
            verify(!shown(page, "shelfCount"))
            compare(find.allNamed(page, "deviceTile:", []).length, 0)
        }

        function test_theHostsDevicesViewStandsInForTheShelf() {
            const page = make("account", { devicesView: hostDevicesOf })
            verify(shown(page, "hostDevicesStandIn"))
            verify(!shown(page, "ownShelf"))
            verify(!find.named(page, "shelfTitle") || !shown(page, "shelfTitle"))
        }

        function test_signedOutAndErrorLayouts() {
            let page = make("signedOut")
            verify(shown(page, "accountHeader") && shown(page, "signedOutCard"))
            verify(!shown(page, "headRow") && !shown(page, "ownShelf") && !shown(page, "accountActions"))
            compare(find.named(page, "accountFoot").text, "Signed out of this device.")
            mouseClick(find.named(page, "signIn"))
            compare(scene.calls(), ["signIn"])

            page = make("accountError")
            verify(shown(page, "accountHeader") && shown(page, "accountError"))
            verify(!shown(page, "headRow") && !shown(page, "ownShelf") && !shown(page, "accountActions"))
            verify(!shown(page, "offlineNotice"))
            mouseClick(find.named(find.named(page, "accountError"), "noticeAction"))
            compare(scene.calls(), ["refresh"])
        }

        function test_offlineTheSignOutStaysWithItsNotice() {
            const page = make("accountOffline")
            verify(shown(page, "offlineNotice"))
            verify(find.named(page, "signOut").enabled)
        }

        function test_signingOutAtOnceOrAfterTheQuestion() {
            let page = make("account")
            scene.answerNext("signOutThisDevice", "done", "Signed out of this device.")
            mouseClick(find.named(page, "signOut"))
            compare(confirmer.confirm, null)
            compare(scene.calls(), ["signOutThisDevice"])
            tryCompare(find.named(page, "accountFoot"), "text", "Signed out of this device.", 60000)
            compare(find.named(page, "accountFoot").tone, "quiet")

            page = make("accountUploading")
            mouseClick(find.named(page, "signOut"))
            compare(confirmer.confirm.body, "3 files are still uploading. They stay here and finish when you sign in again.")
            confirmer.answer("alternate")
            compare(scene.calls(), [])
            mouseClick(find.named(page, "signOut"))
            confirmer.answer("verb")
            compare(confirmer.busy, "Signing out\u2026")
            compare(scene.calls(), ["signOutThisDevice"])
            tryCompare(confirmer, "confirm", null, 60000)
        }

        function test_openedToConfirmItAlwaysAsks_data() {
            return [{ tag: "nothing uploading", scene: "account" }, { tag: "3 uploading", scene: "accountUploading" }]
        }
        function test_openedToConfirmItAlwaysAsks(data) {
            make(data.scene, { confirmOpen: true })
            verify(confirmer.confirm)
            compare(confirmer.confirm.title, "Sign out of this device?")
            compare(scene.calls(), [])
            confirmer.answer("cancel")
            compare(scene.calls(), [])
        }
    }
}
