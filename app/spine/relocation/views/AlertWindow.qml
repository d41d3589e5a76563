import QtQuick
import QtQuick.Window
import Pelk.Design

// The window of one alert, modal to the whole application; closing it answers no button, which
// the move offer takes as Quit. Return presses the default button, Escape closes.
Window {
    id: window
    required property var alert

    title: "PELK DRIVE"
    flags: Qt.Dialog
    modality: Qt.ApplicationModal
    color: Environment.palette.surfaceRaised
    width: panel.implicitWidth
    height: panel.implicitHeight
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    visible: true
    onClosing: window.alert.press(-1)

    AlertPanel {
        id: panel
        anchors.fill: parent
        alert: window.alert
        focus: true
        Keys.onReturnPressed: window.alert.press(0)
        Keys.onEnterPressed: window.alert.press(0)
        Keys.onEscapePressed: window.close()
    }
}
