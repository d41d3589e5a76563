import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Tray
import Pelk.TrayScenes

// The devices panel over a devices model that talks to the gateway stand-in: the notice row, the
// shelves and their titles, what each tile offers (and when look-alikes were added), the questions
// its buttons ask and what their answers send, and the name editor's Save and Return.
Item {
    id: root
    width: 640
    height: 1800

    Component {
        id: maker
        Item {
            id: holder
            property string which
            property alias scene: scene
            property alias panel: panel
            width: 592
            DevicesScene { id: scene; settle: true; scene: holder.which }
            DevicesPanel {
                id: panel
                width: 592
                devices: scene.devices
                safeguards: scene.safeguards
            }
        }
    }

    TestCase {
        name: "DevicesPanel"
        when: windowShown

        function make(which) {
            const holder = createTemporaryObject(maker, root, { which: which })
            verify(holder)
            waitForRendering(Frame.asked(holder))
            return holder
        }
        function child(item, name) { return findChild(item, name) }
        function shelfTitles(holder) {
            const titles = []
            for (const s of holder.panel.feed.shelves) titles.push(s.title + " " + s.count)
            return titles
        }
        function tile(holder, id) {
            const t = child(holder.panel, "tile:" + id) || child(holder.panel, "teamTile:" + id)
            verify(t, "tile " + id)
            return t
        }
        function click(holder, name) {
            const item = child(holder.panel, name)
            verify(item && item.visible, name)
            mouseClick(item)
        }
        function sentLine(holder, line) {
            tryVerify(function() { return holder.scene.sent().indexOf(line) >= 0 }, 10000, line)
        }

        function test_spinner_alone_while_loading_with_no_rows() {
            const h = make("loading")
            tryVerify(function() { return h.panel.feed.working })
            verify(child(h.panel, "noticeRow").visible)
            verify(child(h.panel, "spinner").visible)
            verify(!child(h.panel, "note").visible)
            compare(h.panel.feed.shelves.length, 0)
        }

        function test_a_note_without_spinner_once_loading_ends() {
            const h = make("refused")
            verify(!h.panel.feed.working)
            verify(child(h.panel, "noticeRow").visible)
            compare(child(h.panel, "note").text,
                    "Your devices could not be loaded because your sign-in on this device ended.")
            verify(!child(h.panel, "spinner").visible)

            // With rows there: a call that fails leaves its sentence and the rows.
            const rows = make("mine")
            rows.scene.failWrites = true
            mouseClick(child(tile(rows, "d-studio"), "signOutButton"))
            rows.scene.safeguards.confirm(false)
            tryCompare(rows.panel.feed, "note", "That did not go through. Nothing on this account changed.", 10000)
            tryVerify(function() { return !rows.panel.feed.working })
            verify(child(rows.panel, "note").visible)
            verify(!child(rows.panel, "spinner").visible)
            compare(shelfTitles(rows)[0], "Your devices 4")
        }

        function test_shelf_titles() {
            const cases = [
                { which: "mine", titles: ["Your devices 4", "Team devices in Acme Films 1", "Team devices in Nord 1"] },
                { which: "oneTeam", titles: ["Your devices 4", "Team devices 1"] },
                // Without this device in the list every device is the person's, none is this one,
                // and no team shelf shows.
                { which: "missing", titles: ["Your devices 5"] },
            ]
            for (const c of cases) {
                const h = make(c.which)
                compare(shelfTitles(h), c.titles, c.which)
                compare(child(h.panel, "shelf:mine").title, "Your devices")
            }
            const missing = make("missing")
            for (const t of missing.panel.feed.shelves[0].tiles) verify(!t.thisDevice, t.id)
        }

        function test_who_offers_sign_out() {
            const h = make("mine")
            const cases = [
                { id: "me", signOut: false, rename: true, remove: "Remove this device" },
                { id: "d-old", signOut: false, rename: false, remove: "Remove" },    // an earlier install
                { id: "d-travel", signOut: false, rename: false, remove: "Remove" }, // no live session
                { id: "d-studio", signOut: true, rename: false, remove: "Remove" },
                { id: "t-edit", signOut: true, rename: false, remove: "Remove" },
                { id: "t-render", signOut: false, rename: false, remove: "Remove" },
            ]
            for (const c of cases) {
                const t = tile(h, c.id)
                compare(child(t, "signOutButton").visible, c.signOut, c.id)
                compare(child(t, "renameButton").visible, c.rename, c.id)
                compare(child(t, "removeButton").text, c.remove, c.id)
            }
            compare(child(tile(h, "d-old"), "tileNote").text, "An earlier install on this device")
            verify(child(tile(h, "me"), "thisDeviceTag").visible)
            verify(!child(tile(h, "d-studio"), "thisDeviceTag").visible)
        }

        // Cards of computers under one name, the person's own and a colleague's alike, show when
        // each was added; this device's tag sets it apart without.
        function test_look_alike_cards_show_when_each_was_added() {
            const h = make("twins")
            for (const id of ["d-second", "d-third", "t-vm", "t-vm2"]) {
                const note = child(tile(h, id), "tileNote")
                verify(note.visible, id)
                verify(note.text.startsWith("Added "), id + ": " + note.text)
            }
            verify(!child(tile(h, "me"), "tileNote").visible)
        }

        function test_one_remove_from_button_per_organisation() {
            const h = make("mine")
            const t = tile(h, "d-travel")
            const cases = [
                { org: "o1", title: "Remove from Acme Films\u2026", name: "Acme Films" },
                { org: "o3", title: "Remove from Guild\u2026", name: "Guild" },
                // An organisation the person's list does not hold.
                { org: "o9", title: "Remove from another organization\u2026", name: "another organization" },
            ]
            for (const c of cases) {
                const button = child(t, "removeFrom:" + c.org)
                verify(button && button.visible, c.org)
                compare(button.text, c.title)
                mouseClick(button)
                compare(h.scene.safeguards.title, "Remove Travel Laptop from " + c.name + "?")
                compare(h.scene.safeguards.cost, "Travel Laptop loses access to " + c.name
                        + " only, and keeps its access to the other 2 organizations it is in. To use it in " + c.name
                        + " again, it has to be approved there with its 6-character code. PELK DRIVE on Travel Laptop"
                        + " says its access was removed the next time it connects.")
                compare(h.scene.safeguards.confirmWords, "Remove from " + c.name)
            }
            h.scene.safeguards.cancel()
            // A device in one organisation has none.
            verify(!child(tile(h, "d-studio"), "removeFrom:o1"))
        }

        function test_questions_and_what_their_answers_send() {
            const cases = [
                { tile: "d-studio", button: "signOutButton", title: "Sign Studio Desktop out?",
                  cost: "Ends the 2 sign-ins open on Studio Desktop; it can sign back in any time with no code, and nothing"
                        + " on it is deleted. Studio Desktop only. PELK DRIVE on Studio Desktop says it\u2019s signed out"
                        + " the next time it connects.",
                  words: "Sign out", typed: "", sent: "POST /v1/devices/d-studio/sign-out {}" },
                { tile: "d-studio", button: "removeButton", title: "Remove Studio Desktop?",
                  cost: "Studio Desktop loses access to your files and is signed out now. To use it again, sign in on it:"
                        + " it shows a 6-character code that has to be approved before your files open. PELK DRIVE on"
                        + " Studio Desktop says its access was removed the next time it connects.",
                  words: "Remove", typed: "Studio Desktop", sent: "POST /v1/devices/d-studio/revoke {}" },
                { tile: "d-travel", button: "removeFrom:o3", title: "Remove Travel Laptop from Guild?",
                  cost: "", words: "Remove from Guild", typed: "", sent: "POST /v1/devices/d-travel/revoke {\"org_id\":\"o3\"}" },
                { tile: "t-edit", button: "signOutButton", title: "Sign out Rui Costa's Edit Bay?",
                  cost: "Ends the 1 sign-in open on Rui Costa's Edit Bay in this organization; Rui Costa can sign back in"
                        + " any time with no code. Rui Costa\u2019s Edit Bay only. Rui isn\u2019t sent an email or message."
                        + " PELK DRIVE on Edit Bay says it\u2019s signed out the next time it connects.",
                  words: "Sign out", typed: "", sent: "POST /v1/devices/t-edit/sign-out {}" },
                { tile: "t-edit", button: "removeButton", title: "Remove Rui Costa's Edit Bay?",
                  cost: "Rui Costa's Edit Bay loses access to this organization's files now. To use it here again, Rui"
                        + " Costa signs in on it and it has to be approved with its 6-character code. Rui Costa\u2019s Edit"
                        + " Bay, in this organization only. Rui isn\u2019t sent an email or message. PELK DRIVE on Edit"
                        + " Bay says its access was removed the next time it connects.",
                  words: "Remove", typed: "", sent: "POST /v1/devices/t-edit/revoke {\"org_id\":\"o1\"}" },
            ]
            for (const c of cases) {
                const h = make("mine")
                mouseClick(child(tile(h, c.tile), c.button))
                const gate = h.scene.safeguards
                compare(gate.panelKind, "question", c.title)
                compare(gate.title, c.title)
                if (c.cost.length > 0) compare(gate.cost, c.cost)
                compare(gate.confirmWords, c.words)
                compare(gate.expectedName, c.typed)
                if (c.typed.length > 0) gate.typed = c.typed
                gate.confirm(false)
                compare(gate.panelKind, "", c.title)
                sentLine(h, c.sent)
            }
        }

        function test_this_devices_removal_states_what_is_owed() {
            const h = make("mine")
            mouseClick(child(tile(h, "me"), "removeButton"))
            compare(h.scene.safeguards.title, "Remove this device?")
            compare(h.scene.safeguards.cost, "This device loses access to your files and is signed out now. To use it"
                    + " again, sign in here: it shows a 6-character code that has to be approved before your files"
                    + " open. 1.5 GB saved on this device hasn't uploaded yet, and it can't upload until this device is"
                    + " approved again.")
            compare(h.scene.safeguards.confirmWords, "Remove this device")
            compare(h.scene.safeguards.expectedName, "Ana's Desk")
            h.scene.safeguards.cancel()
        }

        function test_the_name_editor() {
            const h = make("mine")
            const me = tile(h, "me")
            mouseClick(child(me, "renameButton"))
            verify(me.editing)
            verify(child(me, "nameEditor").visible)
            verify(!child(me, "renameButton").visible)
            compare(child(me, "nameField").text, "Ana's Desk")
            verify(child(me, "nameField").activeFocus)
            verify(me.naming)
            const cases = [
                { name: "   ", ok: false },
                { name: "x".repeat(65), ok: false },
                { name: "\u00e9".repeat(64), ok: true },
            ]
            for (const c of cases) {
                me.newName = c.name
                compare(child(me, "saveButton").enabled, c.ok, c.name)
            }
            for (const bad of ["   ", "y".repeat(65)]) {
                me.newName = bad
                child(me, "nameField").forceActiveFocus()
                keyClick(Qt.Key_Return)
                verify(me.editing, "Return with " + bad)
            }
            me.newName = "  Ana's Desk at home "
            child(me, "nameField").forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(!me.editing)
            sentLine(h, "POST /v1/devices/me/rename {\"name\":\"Ana's Desk at home\"}")
            for (const s of h.scene.sent()) verify(s.indexOf("y".repeat(65)) < 0 && s.indexOf("\"   \"") < 0, s)

            // Cancel closes the editor and sends nothing. The rename's round trip ends first, and
            // the editor is laid out before its button is pressed.
            tryVerify(function() { return !h.panel.feed.working }, 10000)
            mouseClick(child(me, "renameButton"))
            verify(me.editing)
            waitForItemPolished(child(me, "nameEditor"))
            waitForRendering(Frame.asked(me))
            mouseClick(child(me, "cancelButton"))
            verify(!me.editing)
            verify(child(me, "renameButton").visible)
        }
    }
}
