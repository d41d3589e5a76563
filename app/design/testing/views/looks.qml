import QtQuick
import Pelk.Design

// Drawn looks at fixed places, for the drawing test to read (300 x 200):
//   y 10..50   mid-grey squares at x 10, 60, 110: as they are, +0.06, -0.03 brightness
//   y 60..88   80-wide plain keys at x 10, 100, 190: at rest, hovered, pressed
//   y 100..140 a bare item of mid grey at x 10, hovered; a 60 x 24 well at x 100, y 100
//   y 150..178 a key of its natural width at x 10
//   y 150..170 grey text at x 180, brightened +0.06 in a layer
Item {
    component Grey: Rectangle { width: 40; height: 40; color: Qt.rgba(0.5, 0.5, 0.5, 1) }

    Grey { x: 10; y: 10 }
    Grey { x: 60; y: 10; layer.enabled: true; layer.effect: Brightness { amount: 0.06 } }
    Grey { x: 110; y: 10; layer.enabled: true; layer.effect: Brightness { amount: -0.03 } }

    Repeater {
        model: [Environment.NoInteraction, Environment.Hover, Environment.Pressed]
        Item {
            required property int index
            required property int modelData
            x: 10 + 90 * index
            y: 60
            width: 80
            height: 28
            Environment.interactionShown: modelData
            KeyButton { width: 80; text: "Key" }
        }
    }

    Item {
        x: 10
        y: 100
        width: 40
        height: 40
        Environment.interactionShown: Environment.Hover
        Pressable { anchors.fill: parent; fills: false; Grey {} }
    }
    Well { x: 100; y: 100; width: 60; height: 24; radius: 10 }

    KeyButton { objectName: "natural"; x: 10; y: 150; text: "Restore from here" }
    Text {
        x: 180
        y: 150
        text: "Restore"
        color: Qt.rgba(0.5, 0.5, 0.5, 1)
        font: Tokens.textStyle("body")
        layer.enabled: true
        layer.effect: Brightness { amount: 0.06 }
    }
}
