import QtQuick
import Qt5Compat.GraphicalEffects
import Pelk.Design

// The tile over a release-note highlight: 88 high, a well of radius 8 lit from below its bottom
// edge by the palette colour of its place (ember, cobalt, sky, burnt copper, then again) at 42 %,
// and a four-pointed star in ink2. Decoration only: hidden from assistive tools.
Item {
    id: tile
    property int index: 0
    readonly property var palette_: Environment.palette
    readonly property color tint: [palette_.driveEmber, palette_.driveCobalt, palette_.driveSky,
                                   palette_.driveBurntCopper][((index % 4) + 4) % 4]
    implicitHeight: 88
    height: 88
    Accessible.ignored: true

    Well { anchors.fill: parent; radius: 8 }
    Item {
        objectName: "glow"
        anchors.fill: parent
        layer.enabled: true
        layer.effect: OpacityMask { maskSource: Rectangle { width: tile.width; height: tile.height; radius: 8 } }
        RadialGradient {
            anchors.fill: parent
            horizontalOffset: 0
            verticalOffset: 0.8 * tile.height
            horizontalRadius: 150
            verticalRadius: 150
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(tile.tint.r, tile.tint.g, tile.tint.b, 0.42) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }
    Symbol {
        anchors.centerIn: parent
        name: "sparkle"
        font: Tokens.textStyle("title2")
        color: tile.Environment.palette.ink2
    }
}
