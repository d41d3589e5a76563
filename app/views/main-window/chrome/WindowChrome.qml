import QtQuick
import Pelk.Design
import Pelk.MainWindow.Chrome

// The window's own chrome, placed over the window's content and filling it (last, so it lies on
// top): the window's buttons in the 80-point title band, on the side and in the order the desktop
// lays them out, and the 6-point resize edges around the window. It takes the pointer nowhere else,
// so everything beneath stays reachable; the band's drag and double click are WindowDragHandle's,
// which the window places behind its bar.
//
// `titleBar` reports where the buttons are (see ChromeLights); `lightsHidden` fades them out and in;
// `buttonLayout` follows the desktop's setting unless the window sets it; `moves` takes the window
// requests (the live window system when null).
ChromeLights {
    id: chrome
    still: Environment.reduceMotion || Environment.motionStill

    WindowEdges {
        objectName: "edges"
        anchors.fill: parent
        moves: chrome.moves
        enabled: !chrome.fullScreen && !chrome.maximised
    }

    Item {
        id: lights
        objectName: "lights"
        anchors.fill: parent
        visible: chrome.lightsShown && !chrome.fullScreen
        opacity: chrome.lightsOpacity

        Repeater {
            model: chrome.buttons
            WindowButton {
                objectName: modelData
                required property string modelData
                required property int index
                kind: modelData
                x: chrome.buttonFrames[index].x
                y: chrome.buttonFrames[index].y
                maximised: chrome.maximised
                onClicked: chrome.pressButton(modelData)
            }
        }
    }
}
