import QtQuick
import Pelk.Design
import Pelk.MainWindow.Chrome

// The window's own chrome, placed over the window's content and filling it (last, so it lies on
// top): the three lights in the 80-point title band at its top left and the 6-point resize edges
// around the window. It takes the pointer nowhere else, so everything beneath stays reachable; the
// band's drag and double click are WindowDragHandle's, which the window places behind its bar.
//
// `titleBar` reports where the lights are (see ChromeLights); `lightsHidden` fades them out and in;
// `moves` takes the window requests (the live window system when null).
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
        readonly property rect span: {
            const f = chrome.lightFrames
            return Qt.rect(f[0].x, f[0].y, f[2].x + f[2].width - f[0].x, f[0].height)
        }
        x: span.x
        y: span.y
        width: span.width
        height: span.height
        visible: chrome.lightsShown && !chrome.fullScreen
        opacity: chrome.lightsOpacity

        HoverHandler { id: over }

        Repeater {
            model: ["close", "minimise", "zoom"]
            Light {
                objectName: modelData
                required property string modelData
                required property int index
                kind: modelData
                x: chrome.lightFrames[index].x - lights.span.x
                y: chrome.lightFrames[index].y - lights.span.y
                glyphs: over.hovered || Environment.interactionShown === Environment.Hover
                maximised: chrome.maximised
                onClicked: chrome.pressLight(index)
            }
        }
    }
}
