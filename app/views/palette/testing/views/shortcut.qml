import QtQuick
import Pelk.Design
import Pelk.Palette

// The shortcut's settings row with its heading, the shortcut taken by another app.
Item {
    implicitWidth: 600
    implicitHeight: 160
    QtObject {
        id: stand
        property string hotkeyText: "Ctrl+Alt+K"
        property string hotkeyProblem: "Ctrl+Alt+K is taken by another app. Try another."
        property bool hotkeyIsDefault: false
        function startRecording() {}
        function stopRecording() {}
        function resetHotkey() {}
        function recordKey(code, key, modifiers) { return true }
    }
    SearchShortcutRow {
        x: 20
        y: 20
        width: 560
        heading: true
        palette: stand
    }
}
