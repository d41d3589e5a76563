import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings

// A card where the people list has nothing to show: the symbol in a 40 × 40 well, the title and
// the line under it, wrapping.
SettingsCard {
    id: empty
    property string symbol
    // The card's own title stays empty: the heading is inside the card.
    property string heading
    property string line
    readonly property var palette_: Environment.palette
    RowLayout {
        width: parent ? parent.width : 0
        spacing: 16
        Layout.topMargin: 16
        Layout.bottomMargin: 16
        Item {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40 + 32
            Well {
                y: 16
                width: 40; height: 40
                radius: 10
                Symbol { anchors.centerIn: parent; name: empty.symbol; font: Tokens.textStyle("title3"); color: empty.palette_.ink2 }
            }
        }
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                text: empty.heading
                font.family: Tokens.textStyle("body").family
                font.pixelSize: Tokens.textStyle("body").pixelSize
                font.weight: Font.Medium
                color: empty.palette_.ink
            }
            Text { textFormat: Text.PlainText; Layout.fillWidth: true; wrapMode: Text.Wrap; text: empty.line; font: Tokens.textStyle("callout"); color: empty.palette_.ink3 }
        }
    }
}
