import QtQuick
import Pelk.Design
import Pelk.Share

// A link's status tag, 64 by 20: its life's word ("Live", "Off", "Expired", "Removed") centred in
// the caption style at medium weight. A live link's is a filled pill (the strong quiet fill, ink)
// without a border; every other one an outlined pill (edgeStrong, 1 inside the edge, ink3) without
// a fill; both with corners of 6.
Item {
    id: tag
    property string life: "live"
    readonly property bool live: life === "live"
    readonly property string word: ShareValues.lifeWord(life)

    implicitWidth: 64
    implicitHeight: 20
    width: 64
    height: 20
    Accessible.role: Accessible.StaticText
    Accessible.name: word

    Rectangle {
        objectName: "pill"
        anchors.fill: parent
        radius: 6
        color: tag.live ? tag.Environment.palette.quietFillStrong : "transparent"
        border.width: tag.live ? 0 : 1
        border.color: tag.Environment.palette.edgeStrong
    }
    Text {
        objectName: "word"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width)
        text: tag.word
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        font.family: Tokens.textStyle("caption").family
        font.pixelSize: Tokens.textStyle("caption").pixelSize
        font.weight: Font.Medium
        color: tag.live ? tag.Environment.palette.ink : tag.Environment.palette.ink3
        Accessible.ignored: true
    }
}
