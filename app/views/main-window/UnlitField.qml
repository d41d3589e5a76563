import QtQuick
import Pelk.Design

// The quiet surface drawn where there is no picture: the raised surface (with a soft fill over it
// in light appearance), a sheen fading from the top over its first 36 percent, and one faint
// symbol in the middle, silent to assistive technology.
Item {
    id: field
    property string symbol

    Rectangle {
        anchors.fill: parent
        color: field.Environment.palette.surfaceRaised
    }
    Rectangle {
        objectName: "lightFill"
        anchors.fill: parent
        visible: !field.Environment.dark
        color: field.Environment.palette.quietFillStrong
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop {
                position: 0
                color: {
                    const c = field.Environment.palette.mediaSpecular
                    return Qt.rgba(c.r, c.g, c.b, c.a * 0.4)
                }
            }
            GradientStop { position: 0.36; color: "transparent" }
        }
    }
    Symbol {
        objectName: "symbol"
        anchors.centerIn: parent
        name: field.symbol
        font: Tokens.textStyle("callout")
        color: field.Environment.palette.ink4
        Accessible.ignored: true
    }
}
