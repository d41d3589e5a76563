import QtQuick
import Pelk.Design
import Pelk.MainWindow.Chrome

// The window's own chrome over the top of a window, for people to look at: its buttons as the
// desktop lays them out (close alone on the right, the desktop's own; all three on the right; all
// three on the left), at rest, with the pointer over them, pressed, and faded out. Each sample is a
// window's top 120 points with its 80-point band drawn as a hairline below it. Render at 520x796.
Rectangle {
    id: root
    width: 520
    height: 796
    color: Environment.palette.bg

    component Caption: Text {
        height: 24
        verticalAlignment: Text.AlignVCenter
        font: Tokens.textStyle("caption")
        color: root.Environment.palette.ink3
    }

    component Sample: Rectangle {
        id: sample
        property alias chrome: chrome
        property alias layout: chrome.buttonLayout
        width: 472
        height: 120
        radius: 12
        color: Environment.palette.surface
        border.color: Environment.palette.edge
        border.width: 1
        clip: true
        Rectangle { y: 80; width: parent.width; height: 1; color: sample.Environment.palette.edge }
        Text {
            // Past the buttons on the left, as the window bar keeps.
            x: chrome.buttonFrames.reduce((end, f) => f.x < sample.width / 2 ? Math.max(end, f.right) : end, 0) + 24
            height: 80
            verticalAlignment: Text.AlignVCenter
            text: "Drive · Dailies"
            font: Tokens.font("title")
            color: sample.Environment.palette.ink
        }
        WindowChrome { id: chrome; anchors.fill: parent; buttonLayout: "appmenu:close" }
    }

    Column {
        x: 24
        y: 16
        spacing: 6

        Caption { text: "Close alone on the right, at rest" }
        Sample {}
        Caption { text: "All three on the right, pointer over them" }
        Sample { layout: ":minimize,maximize,close"; Environment.interactionShown: Environment.Hover }
        Caption { text: "All three on the right, pressed" }
        Sample { layout: ":minimize,maximize,close"; Environment.interactionShown: Environment.Pressed }
        Caption { text: "All three on the left, at rest" }
        Sample { layout: "close,minimize,maximize:" }
        Caption { text: "Buttons faded out" }
        Sample { chrome.lightsHidden: true }
    }
}
