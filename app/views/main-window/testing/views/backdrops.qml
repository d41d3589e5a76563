import QtQuick
import Pelk.Design
import Pelk.MainWindow

// The window's backdrop in its four cases, each over a stand-in desktop (a coloured sky with a
// bright band, which only the translucent cases let through): glass (a translucent window under
// the tint and shade), still (the same, as no compositor blurs for us), reduce transparency (the
// opaque ground) and the player (pitch, even with reduce transparency). Render at 960x300.
Rectangle {
    id: root
    width: 960
    height: 300
    color: Environment.palette.bg

    Row {
        x: 24
        y: 24
        spacing: 24
        Repeater {
            model: [
                { label: "Glass", cinema: false, reduce: false, still: false },
                { label: "Still", cinema: false, reduce: false, still: true },
                { label: "Reduce transparency", cinema: false, reduce: true, still: false },
                { label: "Player, reduce transparency", cinema: true, reduce: true, still: false },
            ]
            delegate: Column {
                required property var modelData
                spacing: 8
                Item {
                    width: 204
                    height: 220
                    clip: true
                    // What lies behind the window.
                    Rectangle {
                        anchors.fill: parent
                        gradient: Gradient {
                            GradientStop { position: 0; color: "#2F60DE" }
                            GradientStop { position: 1; color: "#D9822B" }
                        }
                    }
                    Rectangle { x: 0; y: 90; width: parent.width; height: 40; color: "#F5F0E6" }
                    Backdrop {
                        anchors.fill: parent
                        cinema: modelData.cinema
                        Environment.reduceTransparency: modelData.reduce
                        Environment.motionStill: modelData.still
                    }
                    // The tile's edge, so the opaque ground shows where it stands on the page's.
                    Rectangle {
                        anchors.fill: parent
                        color: "transparent"
                        border.width: 1
                        border.color: root.Environment.palette.edgeStrong
                    }
                }
                Text {
                    text: modelData.label
                    font: Tokens.textStyle("callout")
                    color: root.Environment.palette.ink2
                }
            }
        }
    }
}
