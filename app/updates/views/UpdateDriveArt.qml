import QtQuick
import Pelk.Design

// A drive's picture, fitted to its frame without changing its shape and smoothly scaled, read as
// "A PELK drive"; with no picture (an empty `image`) the drive symbol in the second title style and
// secondary ink, hidden from assistive tools.
Item {
    id: art
    property url image
    readonly property bool pictured: image.toString() !== ""

    Accessible.role: pictured ? Accessible.Graphic : Accessible.NoRole
    Accessible.name: pictured ? "A PELK drive" : ""
    Accessible.ignored: !pictured

    Image {
        objectName: "picture"
        anchors.fill: parent
        visible: art.pictured
        source: art.image
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        sourceSize.width: width * 2
        sourceSize.height: height * 2
        asynchronous: false
    }
    Symbol {
        objectName: "fallback"
        anchors.centerIn: parent
        visible: !art.pictured
        name: "externaldrive"
        font: Tokens.textStyle("title2")
        color: art.Environment.palette.ink2
        Accessible.ignored: true
    }
}
