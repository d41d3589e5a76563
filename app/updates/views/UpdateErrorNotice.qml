import QtQuick
import QtQuick.Window
import Pelk.Design

// The updater error notice: a small window on top of the others, centred on the screen and not
// modal (nothing waits for it). show() replaces whatever error was on screen; OK takes it down.
Window {
    id: notice
    property string message: "Update Error!"
    property string informative: ""

    // With a recovery suggestion the description is the message and the suggestion its text;
    // otherwise "Update Error!" over the description.
    function show(description, suggestion) {
        notice.dismiss()
        notice.message = suggestion.length > 0 ? description : "Update Error!"
        notice.informative = suggestion.length > 0 ? suggestion : description
        notice.x = notice.screen.virtualX + (notice.screen.width - notice.width) / 2
        notice.y = notice.screen.virtualY + (notice.screen.height - notice.height) / 2
        notice.visible = true
        notice.raise()
        notice.requestActivate()
        panel.forceActiveFocus()
    }
    function dismiss() {
        notice.visible = false
    }

    title: "PELK DRIVE"
    flags: Qt.Dialog | Qt.WindowStaysOnTopHint
    modality: Qt.NonModal
    color: Environment.palette.surfaceRaised
    width: panel.implicitWidth
    height: panel.implicitHeight
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    visible: false

    UpdateErrorPanel {
        id: panel
        anchors.fill: parent
        message: notice.message
        informative: notice.informative
        focus: true
        onOkPressed: notice.dismiss()
        Keys.onEscapePressed: notice.dismiss()
    }
}
