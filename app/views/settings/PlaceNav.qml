import QtQuick
import QtQuick.Layouts
import Pelk.Design

// The sidebar of a place: its title over one row per entry ({ value, title, symbol }), 240 wide on
// the design system's glass, padded 8. A row is a row button 32 high that selects its value; the
// selected one is lit, its title medium, and says so to a screen reader. The whole list is one
// accessible group named after the title ("Settings section").
FluidGlass {
    id: nav
    property string title: ""
    property var items: []
    property var selection
    signal selected(var value)
    readonly property var palette_: Environment.palette

    width: 240
    implicitHeight: list.implicitHeight + 16
    radius: 12
    Accessible.role: Accessible.Grouping
    Accessible.name: title + " section"

    ColumnLayout {
        id: list
        x: 8
        y: 8
        width: nav.width - 16
        spacing: 2
        Text {
            objectName: "placeNavTitle"
            textFormat: Text.PlainText
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            text: nav.title
            font.family: Tokens.textStyle("caption").family
            font.pixelSize: Tokens.textStyle("caption").pixelSize
            font.weight: Font.DemiBold
            color: nav.palette_.ink3
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Repeater {
            model: nav.items
            RowButton {
                id: row
                required property var modelData
                required property int index
                readonly property bool isSelected: modelData.value === nav.selection
                objectName: "placeNavRow" + index
                Layout.fillWidth: true
                implicitHeight: 32
                radius: 8
                selected: isSelected
                rest: "transparent"
                leftPadding: 8
                rightPadding: 8
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title
                Accessible.selected: isSelected
                Accessible.selectable: true
                onClicked: nav.selected(modelData.value)
                contentItem: RowLayout {
                    spacing: 8
                    Symbol {
                        objectName: "placeNavSymbol"
                        Layout.preferredWidth: 20
                        Layout.alignment: Qt.AlignVCenter
                        name: row.modelData.symbol
                        font: Tokens.textStyle("body")
                        color: nav.palette_.ink
                        Accessible.ignored: true
                    }
                    Text {
                        objectName: "placeNavRowTitle"
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        text: row.modelData.title
                        elide: Text.ElideRight
                        font.family: Tokens.textStyle("body").family
                        font.pixelSize: Tokens.textStyle("body").pixelSize
                        font.weight: row.isSelected ? Font.Medium : Font.Normal
                        color: nav.palette_.ink
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
