import QtQuick
import QtQuick.Layouts
import Pelk.Design

// A page's header, at least 64 high: its picture, then the title over a one-line summary, then
// (at least 16 further on) the trailing content, the page's verbs for a folder. The picture is
// the drive's (64 square) when a `drive` is given, else `image` fitted into 64 x 64, else
// `symbol` in the title-2 face and ink2 on a 56 x 56 tile of radius 12 (surfaceRaised, outlined
// inside in edge). The title is the title font at semibold weight in ink on one line, cut in the
// middle when too long and whole in its tooltip; the line (callout, ink3, digits of one width,
// after `lineSymbol` when there is one) wraps onto as many lines as the width needs.
Item {
    id: header
    property string image: ""
    property var drive: null
    property string symbol: "folder"
    property string title: ""
    property string line: ""
    property string lineSymbol: ""
    default property alias trailing: trailingSlot.data

    // "drive", "image" or "symbol": the picture shown.
    readonly property string picture: drive ? "drive" : image !== "" ? "image" : "symbol"
    readonly property alias titleText: titleText
    readonly property alias lineText: lineText

    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(64, row.implicitHeight)
    // One container; its texts and the trailing controls speak for themselves.
    Accessible.role: Accessible.Grouping

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 16

        Item {
            objectName: "picture"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: header.picture === "symbol" ? 56 : 64
            implicitHeight: implicitWidth
            Accessible.ignored: true

            DrivePicture {
                objectName: "drivePicture"
                visible: header.picture === "drive"
                anchors.fill: parent
                drive: header.drive || ({ mounted: false, image: "" })
                side: 64
            }
            Image {
                objectName: "image"
                visible: header.picture === "image"
                anchors.fill: parent
                source: visible ? header.image : ""
                sourceSize: Qt.size(128, 128)
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }
            Rectangle {
                objectName: "symbolTile"
                visible: header.picture === "symbol"
                anchors.fill: parent
                radius: 12
                color: header.Environment.palette.surfaceRaised
                border.width: 1
                border.color: header.Environment.palette.edge
                Symbol {
                    objectName: "symbol"
                    anchors.centerIn: parent
                    name: header.symbol
                    font: Tokens.textStyle("title2")
                    color: header.Environment.palette.ink2
                }
            }
        }

        ColumnLayout {
            objectName: "texts"
            // As wide as the texts ask and no wider, the spacer after them taking the rest; narrower
            // when the header is: the title is cut and the line wraps.
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.maximumWidth: implicitWidth
            Layout.alignment: Qt.AlignVCenter
            spacing: 4

            Text {
                id: titleText
                objectName: "title"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: header.title
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                font.family: Tokens.font("title").family
                font.pixelSize: Tokens.font("title").pixelSize
                font.letterSpacing: Tokens.font("title").letterSpacing
                font.weight: Font.DemiBold
                color: header.Environment.palette.ink
                elide: Text.ElideMiddle
                maximumLineCount: 1
                HoverHandler { id: titleHover }
                HelpTip { objectName: "titleTip"; text: header.title; shown: titleHover.hovered }
            }
            Item {
                objectName: "line"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                implicitWidth: (lineMark.visible ? lineMark.width + 4 : 0) + lineText.implicitWidth
                implicitHeight: lineText.implicitHeight
                Symbol {
                    id: lineMark
                    objectName: "lineSymbol"
                    visible: header.lineSymbol !== ""
                    name: header.lineSymbol
                    // The small scale: a little under the text's own size, on the first line.
                    width: Math.round(implicitWidth * 0.8)
                    height: width
                    y: Math.max(0, Math.round((lineMetrics.height - height) / 2))
                    font: lineText.font
                    color: lineText.color
                    Accessible.ignored: true
                }
                FontMetrics { id: lineMetrics; font: lineText.font }
                Text {
                    id: lineText
                    objectName: "lineText"
                    x: lineMark.visible ? lineMark.width + 4 : 0
                    width: Math.max(0, parent.width - x)
                    text: header.line
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
                    color: header.Environment.palette.ink3
                }
            }
        }

        Item {
            objectName: "spacer"
            Layout.fillWidth: true
            Layout.minimumWidth: 16
        }
        Item {
            objectName: "trailing"
            visible: trailingSlot.children.length > 0
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: trailingSlot.childrenRect.width
            implicitHeight: trailingSlot.childrenRect.height
            Item { id: trailingSlot; anchors.fill: parent }
        }
    }
}
