import QtQuick
import QtQuick.Layouts
import Pelk.Design

// A group of settings: the title when there is one (callout, semibold, ink2, 4 in), 8 above a
// plate of radius 12 in quietFill holding the rows one under another, 16 in from its sides and 4
// from its top and bottom, as wide as the card.
ColumnLayout {
    id: card
    property string title
    default property alias content: body.data
    readonly property var palette_: Environment.palette

    spacing: 8

    Text {
        objectName: "cardTitle"
        visible: card.title.length > 0
        Layout.leftMargin: 4
        text: card.title
        textFormat: Text.PlainText
        font.family: Tokens.textStyle("callout").family
        font.pixelSize: Tokens.textStyle("callout").pixelSize
        font.weight: Font.DemiBold
        color: card.palette_.ink2
        Accessible.role: Accessible.Heading
    }
    Rectangle {
        objectName: "cardPlate"
        Layout.fillWidth: true
        implicitWidth: body.implicitWidth + 32
        implicitHeight: body.implicitHeight + 8
        radius: 12
        color: card.palette_.quietFill

        ColumnLayout {
            id: body
            objectName: "cardBody"
            x: 16
            y: 4
            width: parent.width - 32
            spacing: 0
        }
    }
}
