import QtQuick
import QtQuick.Window
import Pelk.Design

// The main window, "PELK DRIVE": 1280 by 800 at first, never smaller than 960 by 600. Its
// content is the main window's view, given by the program; the scene places and shows it.
Window {
    id: window
    property url content
    property var contentProperties: ({})

    title: "PELK DRIVE"
    width: 1280
    height: 800
    minimumWidth: 960
    minimumHeight: 600
    color: frame.Environment.palette.bg

    MainWindowFrame {
        id: frame
        anchors.fill: parent
        content: window.content
        properties: window.contentProperties
    }
}
