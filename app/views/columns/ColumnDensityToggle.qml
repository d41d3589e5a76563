import QtQuick
import Pelk.Design
import Pelk.Columns

// The view bar's density switch: a glyph button filled while the columns are compact. A click
// flips the stored choice, even while an override decides what is drawn.
GlyphButton {
    id: toggle
    // The density it shows and changes.
    property ColumnDensity density
    readonly property bool compact: density ? density.compact : false

    filled: compact
    Accessible.name: "Compact columns"
    Accessible.checkable: true
    Accessible.checked: compact
    HelpTip { text: toggle.help; shown: toggle.hovered }
    readonly property string help: compact ? "Make columns roomy" : "Make columns compact"

    contentItem: Item {
        Symbol {
            anchors.centerIn: parent
            width: 16
            height: 16
            name: "rectangle.compress.vertical"
            color: toggle.glyphColour
        }
    }
    onClicked: if (density) density.flip()
}
