import QtQuick
import Pelk.Design
import Pelk.MainWindow.Chrome

// The window's own chrome over the top of a window, for people to look at: at rest, with the
// pointer over the lights (their glyphs), pressed, and with the lights faded out. Each sample is a
// window's top 120 points with its 80-point band drawn as a hairline below it. Render at 520x640.
Rectangle {
    id: root
    width: 520
    height: 640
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
        width: 472
        height: 120
        radius: 12
        color: Environment.palette.surface
        border.color: Environment.palette.edge
        border.width: 1
        clip: true
        Rectangle { y: 80; width: parent.width; height: 1; color: sample.Environment.palette.edge }
        Text {
            x: chrome.titleBar.leading + 24
            height: 80
            verticalAlignment: Text.AlignVCenter
            text: "Drive · Dailies"
            font: Tokens.font("title")
            color: sample.Environment.palette.ink
        }
        WindowChrome { id: chrome; anchors.fill: parent }
    }

    Column {
        x: 24
        y: 16
        spacing: 6

        Caption { text: "At rest" }
        Sample {}
        Caption { text: "Pointer over the lights" }
        Sample { Environment.interactionShown: Environment.Hover }
        Caption { text: "Pressed" }
        Sample { Environment.interactionShown: Environment.Pressed }
        Caption { text: "Lights faded out" }
        Sample { chrome.lightsHidden: true }
    }
}
