import QtQuick
import Pelk.Design
import Pelk.DriveSettings

// A disk's picture filling a `side` x `side` square: the icon theme's picture of its kind while
// its mount point exists, fitted; else (or when the theme has none) the "internaldrive" or
// "externaldrive" symbol in ink2, inset by side / 6. Hidden from accessibility.
Item {
    id: icon
    property var disk: null
    property real side: 32
    readonly property string source: disk ? DiskIcons.source(disk) : ""
    // "file" or "symbol": what is drawn.
    readonly property string showing: source !== "" && picture.status !== Image.Error && picture.status !== Image.Null
                                      ? "file" : "symbol"

    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    Image {
        id: picture
        objectName: "diskPicture"
        anchors.fill: parent
        visible: icon.showing === "file"
        source: icon.source
        asynchronous: false
        sourceSize: Qt.size(icon.side * 2, icon.side * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
    Symbol {
        objectName: "diskSymbol"
        visible: icon.showing === "symbol"
        x: icon.side / 6
        y: icon.side / 6
        width: icon.side - icon.side / 3
        height: width
        name: icon.disk && !icon.disk.isInternal ? "externaldrive" : "internaldrive"
        font: Tokens.textStyle("body")
        color: Environment.palette.ink2
    }
}
