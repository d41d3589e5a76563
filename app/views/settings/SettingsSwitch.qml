import QtQuick
import QtQuick.Templates as T
import Pelk.Design

// A switch-style toggle whose label is read out but not drawn: a track 32 by 18 of radius 9, ink
// when on and quietFillStrong when off, with a knob 14 across in the key's face that sits at the
// end the value names. `toggled` comes only from the person, never from a new `checked`.
T.Switch {
    id: control
    property string label
    readonly property var palette_: Environment.palette

    implicitWidth: 32
    implicitHeight: 18
    text: label
    padding: 0
    Accessible.name: label

    indicator: Rectangle {
        objectName: "switchTrack"
        width: 32
        height: 18
        radius: 9
        color: control.checked ? control.palette_.ink : control.palette_.quietFillStrong
        opacity: control.enabled ? 1 : 0.45
        Rectangle {
            objectName: "switchKnob"
            width: 14
            height: 14
            radius: 7
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: control.palette_.surfaceRaised
            border.width: 1
            border.color: control.palette_.edge
        }
        FocusRing { on: control.visualFocus; radius: 9 }
    }
    contentItem: Item {}
}
