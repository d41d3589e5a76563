import QtQuick
import Pelk.Design

// The settings row of the palette's shortcut: what it is, the shortcut (or "Type a shortcut"
// while recording), Change or Cancel, and Reset to the default, with the problem sentence below
// when there is one. Recording lets go of the shortcut, so pressing it reaches the row; Escape
// ends it, a modifier alone is waited past, any other key ends it and tries that shortcut. The
// key is named from its keysym (the held modifiers may have made its text a control character).
// Leaving the row ends a recording.
FocusScope {
    id: row
    // The palette's controller (hotkeyText, hotkeyProblem, hotkeyIsDefault, startRecording,
    // stopRecording, recordKey, resetHotkey).
    property var palette
    property bool heading: false
    property bool recording: false

    readonly property var palette_: Environment.palette
    implicitWidth: 560
    implicitHeight: column.implicitHeight

    function startRecording() {
        recording = true
        palette.startRecording()
        recorder.forceActiveFocus()
    }
    function stopRecording() {
        if (!recording) return
        recording = false
        palette.stopRecording()
    }
    function toggleRecording() {
        if (recording) stopRecording()
        else startRecording()
    }
    Component.onDestruction: stopRecording()
    onVisibleChanged: if (!visible) stopRecording()

    Item {
        id: recorder
        objectName: "recorder"
        focus: row.recording
        Keys.onPressed: function(event) {
            if (!row.recording) return
            event.accepted = true
            if (row.palette.recordKey(event.nativeScanCode, event.key, event.modifiers)) row.recording = false
        }
    }

    Column {
        id: column
        width: row.width
        spacing: 16
        SectionLabel { visible: row.heading; text: "Search" }
        Item {
            width: parent.width
            height: Math.max(48, line.implicitHeight)
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text { textFormat: Text.PlainText; text: "Search shortcut"; font: Tokens.textStyle("body"); color: row.palette_.ink }
                Text { textFormat: Text.PlainText; text: "Opens search from any app."; font: Tokens.textStyle("callout"); color: row.palette_.ink3 }
            }
            Row {
                id: line
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                KeyCap {
                    objectName: "shortcut"
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.recording ? "Type a shortcut" : row.palette.hotkeyText
                }
                KeyButton {
                    objectName: "change"
                    text: row.recording ? "Cancel" : "Change"
                    focusPolicy: Qt.NoFocus
                    onClicked: row.toggleRecording()
                }
                KeyButton {
                    objectName: "reset"
                    text: "Reset to Ctrl+Shift+Space"
                    focusPolicy: Qt.NoFocus
                    enabled: !(row.palette.hotkeyIsDefault && row.palette.hotkeyProblem === "")
                    onClicked: row.palette.resetHotkey()
                }
            }
        }
        SymbolLabel {
            objectName: "problem"
            visible: row.palette.hotkeyProblem !== ""
            width: parent.width
            symbol: "exclamationmark.triangle.fill"
            text: row.palette.hotkeyProblem
            font: Tokens.textStyle("callout")
            color: row.palette_.signalWarning
        }
    }
}
