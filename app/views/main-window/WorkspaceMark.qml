import QtQuick
import Pelk.Design

// A workspace's mark: a `side` x `side` square of `colour` with corners of 6 whatever its side,
// and the first character of `name`, upper-cased, in the caption face at semibold weight and the
// chalk colour (the same in either appearance). An empty name leaves the square empty.
Rectangle {
    id: mark
    property string name: ""
    property real side: 24
    property alias colour: mark.color
    // The whole first character, a pair of surrogates included.
    readonly property string letter: name === "" ? "" : String.fromCodePoint(name.codePointAt(0)).toUpperCase()

    implicitWidth: side
    implicitHeight: side
    radius: 6

    Text {
        objectName: "letter"
        anchors.centerIn: parent
        text: mark.letter
        textFormat: Text.PlainText
        font.family: Tokens.textStyle("caption").family
        font.pixelSize: Tokens.textStyle("caption").pixelSize
        font.weight: Font.DemiBold
        color: Labels.driveColour("chalk")
    }
}
