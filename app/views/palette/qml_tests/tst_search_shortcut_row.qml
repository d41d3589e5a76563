import QtQuick
import QtTest
import Pelk.Design
import Pelk.Palette

// The shortcut row over a stand-in of the controller: recording lets go of the shortcut and
// takes the keyboard, a modifier alone keeps it recording, a key ends it and is handed on by its
// X keycode, Qt key and modifiers, Escape ends it; Reset is enabled while a problem shows.
Item {
    id: root
    width: 700
    height: 300

    QtObject {
        id: stand
        property string hotkeyText: "Ctrl+Shift+Space"
        property string hotkeyProblem: ""
        property bool hotkeyIsDefault: true
        property var calls: []
        function startRecording() { calls = calls.concat(["start"]) }
        function stopRecording() { calls = calls.concat(["stop"]) }
        function resetHotkey() { calls = calls.concat(["reset"]) }
        // As the controller: a press of a modifier alone keeps recording.
        function recordKey(code, key, modifiers) {
            if ([Qt.Key_Shift, Qt.Key_Control, Qt.Key_Alt, Qt.Key_Meta].indexOf(key) >= 0) return false
            calls = calls.concat(["record " + key + " " + modifiers])
            return true
        }
    }

    Component {
        id: maker
        SearchShortcutRow { width: 640; palette: stand }
    }

    TestCase {
        name: "SearchShortcutRow"
        when: windowShown

        function init() { stand.calls = []; stand.hotkeyProblem = ""; stand.hotkeyIsDefault = true }

        function test_recording() {
            const row = createTemporaryObject(maker, root)
            const change = findChild(row, "change")
            mouseClick(change)
            verify(row.recording)
            compare(findChild(row, "shortcut").text, "Type a shortcut")
            compare(change.text, "Cancel")
            compare(stand.calls, ["start"])
            keyPress(Qt.Key_Shift)
            verify(row.recording, "a modifier alone is waited past")
            keyRelease(Qt.Key_Shift)
            keyClick(Qt.Key_K, Qt.ControlModifier | Qt.AltModifier)
            verify(!row.recording)
            compare(stand.calls, ["start", "record " + Qt.Key_K + " " + (Qt.ControlModifier | Qt.AltModifier)])
        }

        function test_cancelAndLeaving() {
            const row = createTemporaryObject(maker, root)
            mouseClick(findChild(row, "change"))
            mouseClick(findChild(row, "change"))
            verify(!row.recording)
            compare(stand.calls, ["start", "stop"])
            row.startRecording()
            row.visible = false
            compare(stand.calls, ["start", "stop", "start", "stop"], "leaving the row ends the recording")
        }

        function test_reset_data() {
            return [
                { tag: "the default, no problem", isDefault: true, problem: "", enabled: false },
                { tag: "the default with a problem", isDefault: true, problem: "Ctrl+Shift+Space is taken by another app, so search opens from the top bar only. Choose another shortcut.", enabled: true },
                { tag: "another shortcut", isDefault: false, problem: "", enabled: true },
            ]
        }
        function test_reset(data) {
            stand.hotkeyIsDefault = data.isDefault
            stand.hotkeyProblem = data.problem
            const row = createTemporaryObject(maker, root)
            compare(findChild(row, "reset").enabled, data.enabled)
            compare(findChild(row, "problem").visible, data.problem !== "")
        }
    }
}
