import QtQuick
import Pelk.Design

// Every shared control in each state, for people to look at.
Column {
    x: 8
    y: 8
    spacing: 12
    Loader { source: "keys.qml" }
    Row {
        spacing: 12
        Repeater {
            model: [Environment.NoInteraction, Environment.Hover, Environment.Pressed, Environment.Focused]
            Column {
                required property int modelData
                Environment.interactionShown: modelData
                spacing: 8
                Row {
                    spacing: 8
                    GlyphButton { contentItem: Text { text: "+"; color: parent.glyphColour; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter } }
                    GlyphButton { filled: true; contentItem: Text { text: "\u2261"; color: parent.glyphColour; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter } }
                }
                RowButton { width: 120; height: 32; selected: true; contentItem: Text { text: "Selected row"; color: Environment.palette.ink } }
                RowButton { width: 120; height: 32; fills: false; contentItem: Text { text: "Bare row"; color: Environment.palette.ink } }
                Pressable { width: 120; height: 32; Text { x: 8; y: 8; text: "Item"; color: Environment.palette.ink } }
            }
        }
    }
    Loader { source: "chips.qml" }
    Loader { source: "fields.qml" }
}
