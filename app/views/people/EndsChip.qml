import QtQuick
import QtQuick.Layouts
import Pelk.Design

// When an access ends: an hourglass and the text ("3 days left"), amber below eight days, on a
// capsule well; `tip` says the day.
Item {
    id: chip
    property string text
    property bool amber: false
    property string tip
    readonly property var palette_: Environment.palette
    readonly property color tone: amber ? palette_.signalWarning : palette_.ink2
    implicitWidth: row.implicitWidth + 16
    implicitHeight: Math.max(20, row.implicitHeight)
    Accessible.role: Accessible.StaticText
    Accessible.name: tip
    Well { anchors.fill: parent; radius: Tokens.metrics.capsule }
    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Symbol { name: "hourglass"; color: chip.tone; font: Tokens.textStyle("caption2"); Accessible.ignored: true }
        Text {
            textFormat: Text.PlainText
            text: chip.text
            font.family: Tokens.textStyle("caption").family
            font.pixelSize: Tokens.textStyle("caption").pixelSize
            font.weight: Font.Medium
            color: chip.tone
            Accessible.ignored: true
        }
    }
    HoverHandler { id: hover }
    HelpTip { text: chip.tip; shown: hover.hovered }
}
