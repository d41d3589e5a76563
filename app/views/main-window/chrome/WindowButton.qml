import QtQuick
import QtQuick.Templates as T
import Pelk.Design

// One of the window's own buttons as the desktop draws them: a symbolic glyph on a faint round
// well, in the design system's ink. `kind` is "close" (a cross), "minimise" (a bar) or "maximise"
// (a square; two squares to restore a maximised window). The item keeps the band's 14-point frame,
// which the window bar leaves room for; its well reaches 3 points beyond it on every side. The well
// is quietFill at rest, quietFillStrong under the pointer, with the pressed wash over it while held,
// and the glyph goes from ink2 to ink under the pointer or while pressed.
T.AbstractButton {
    id: button
    property string kind: "close"
    property bool maximised: false

    readonly property var palette_: Environment.palette
    readonly property bool hoverLook: hovered || Environment.interactionShown === Environment.Hover
    readonly property bool pressLook: down || Environment.interactionShown === Environment.Pressed

    width: 14
    height: 14
    implicitWidth: 14
    implicitHeight: 14
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button
    Accessible.name: kind === "close" ? "Close" : kind === "minimise" ? "Minimize" : maximised ? "Restore" : "Maximize"
    Accessible.onPressAction: button.clicked()

    background: Item {
        Rectangle {
            objectName: "well"
            anchors.centerIn: parent
            width: 20
            height: 20
            radius: 10
            antialiasing: true
            color: button.hoverLook || button.pressLook ? button.palette_.quietFillStrong : button.palette_.quietFill
            Rectangle {
                objectName: "wash"
                anchors.fill: parent
                radius: parent.radius
                antialiasing: true
                visible: button.pressLook
                color: button.palette_.statePressed
            }
        }
    }

    contentItem: Item {
        Symbol {
            objectName: "glyph"
            anchors.centerIn: parent
            width: 16
            height: 16
            name: button.kind === "close" ? "xmark" : button.kind === "minimise" ? "minus"
                : button.maximised ? "window.restore" : "window.maximize"
            color: button.hoverLook || button.pressLook ? button.palette_.ink : button.palette_.ink2
        }
    }
}
