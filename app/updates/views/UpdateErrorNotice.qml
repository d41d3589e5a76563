import QtQuick
import QtQuick.Window
import Pelk.Design

// The updater error notice: a small window on top of the others, centred on its screen and not
// modal (nothing waits for it), over the notice value it is given.
Window {
    id: window
    required property QtObject notice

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
    visible: window.notice.shown

    Connections {
        target: window.notice
        function onBrought() {
            window.x = window.screen.virtualX + (window.screen.width - window.width) / 2
            window.y = window.screen.virtualY + (window.screen.height - window.height) / 2
            window.raise()
            window.requestActivate()
            panel.forceActiveFocus()
        }
    }

    UpdateErrorPanel {
        id: panel
        anchors.fill: parent
        message: window.notice.message
        informative: window.notice.informative
        focus: true
        onOkPressed: window.notice.okPressed()
        Keys.onEscapePressed: window.notice.dismiss()
    }
}
