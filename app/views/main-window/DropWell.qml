import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow

// The invitation to bring files in: a sunken, rounded panel (radius 12) as wide as it is given, its
// content centred 32 in from top and bottom and 24 from the sides: a symbol on a 56-point tile,
// the caller's `title`, and `line`, or while the drive is not mounted "Drop files here and the
// drive mounts to take them". `big` is the empty folder's well: the folder symbol, at least 320
// high, with the two keys under the text; the small well (a drive's landing page) has the
// download-tray symbol and no keys.
//
// Files dragged over it from anywhere that offers file URLs are copied into the folder shown: the
// drop is accepted at once and its local files go to the window's copy-in together once they
// have loaded; a drop that names no local file copies nothing. While such a drag hovers, the
// outline inside the edge turns strong ink; it is always drawn (clear otherwise), so nothing moves.
Item {
    id: well
    property string title: ""
    property string line: ""
    property bool mounted: true
    property WindowActions act: null
    property bool big: true
    // A drag of files hovers over the well.
    readonly property bool targeted: dropArea.containsDrag

    readonly property string explanation: mounted ? line : "Drop files here and the drive mounts to take them"
    readonly property alias content: content

    readonly property real vertical: 32
    readonly property real sides: 24

    implicitWidth: content.implicitWidth + 2 * sides
    implicitHeight: Math.max(big ? 320 : 0, content.implicitHeight) + 2 * vertical

    Well {
        objectName: "ground"
        anchors.fill: parent
        radius: 12
    }

    ColumnLayout {
        id: content
        objectName: "content"
        anchors.centerIn: parent
        width: Math.max(0, well.width - 2 * well.sides)
        spacing: 8

        Rectangle {
            objectName: "symbolTile"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 4
            implicitWidth: 56
            implicitHeight: 56
            radius: 12
            color: well.Environment.palette.surfaceRaised
            Symbol {
                objectName: "symbol"
                anchors.centerIn: parent
                name: well.big ? "folder" : "square.and.arrow.down"
                font: Tokens.textStyle("title2")
                color: well.Environment.palette.ink2
            }
        }
        Text {
            objectName: "title"
            Layout.fillWidth: true
            text: well.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: Tokens.textStyle("body").family
            font.pixelSize: Tokens.textStyle("body").pixelSize
            font.weight: Font.DemiBold
            color: well.Environment.palette.ink
        }
        Text {
            objectName: "explanation"
            Layout.fillWidth: true
            text: well.explanation
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Tokens.textStyle("callout")
            color: well.Environment.palette.ink3
        }
        DropWellButtons {
            objectName: "buttons"
            visible: well.big
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            act: well.act
        }
    }

    Rectangle {
        objectName: "outline"
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 2
        border.color: well.targeted ? well.Environment.palette.focusColor : "transparent"
    }

    DropArea {
        id: dropArea
        objectName: "dropArea"
        anchors.fill: parent
        // Only drags that carry file URLs.
        keys: ["text/uri-list"]
        onDropped: (drop) => {
            drop.accept(Qt.CopyAction)
            if (well.act) well.act.copyDropped(drop.urls)
        }
    }
}
