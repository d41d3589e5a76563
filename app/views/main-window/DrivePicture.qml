import QtQuick
import Pelk.Design
import Pelk.MainWindow

// A drive drawn as a picture, filling a `side` x `side` square, centred: a drive that is not
// mounted shows the ghost art for the appearance (at 0.85 in the dark, 0.75 in the light) when
// there is one; otherwise the drive's own picture, fitted; otherwise the "externaldrive" symbol in
// the body face and ink2. `drive` is {mounted, image (a URL, "" for none)}, as a drive value gives
// them; the ghost art is the window's, ViewEnvironment.driveGhost (none outside the window).
// Hidden from accessibility: the drive's name is said by what stands beside it.
Item {
    id: picture
    property var drive: ({ mounted: false, image: "" })
    property real side: 64
    readonly property var ghost: ViewEnvironment.driveGhost

    readonly property bool dark: Environment.dark
    readonly property string ghostImage: (dark ? ghost.dark : ghost.light) || ""
    readonly property string driveImage: (drive && drive.image) || ""
    // "ghost", "image" or "symbol": what is drawn.
    readonly property string showing: drive && !drive.mounted && ghostImage !== "" ? "ghost"
                                    : driveImage !== "" ? "image" : "symbol"

    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    Image {
        objectName: "ghost"
        anchors.centerIn: parent
        width: picture.side
        height: picture.side
        visible: picture.showing === "ghost"
        source: visible ? picture.ghostImage : ""
        sourceSize: Qt.size(picture.side * 2, picture.side * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        opacity: picture.dark ? 0.85 : 0.75
    }
    Image {
        objectName: "image"
        anchors.centerIn: parent
        width: picture.side
        height: picture.side
        visible: picture.showing === "image"
        source: visible ? picture.driveImage : ""
        sourceSize: Qt.size(picture.side * 2, picture.side * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
    Symbol {
        objectName: "symbol"
        anchors.centerIn: parent
        visible: picture.showing === "symbol"
        name: "externaldrive"
        font: Tokens.textStyle("body")
        color: picture.Environment.palette.ink2
    }
}
