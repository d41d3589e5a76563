import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings

// A figure with its swatch and what it counts, on one baseline 8 apart: an 8 x 8 swatch of `tint`
// (radius 2), the figure in the 17-point face, semibold, with digits of one width (a 48-wide
// placeholder until `value` is given), then `line` in the callout style and ink2, cut at its end
// when the figure is given less width than it asks for.
RowLayout {
    id: stat
    property var value: undefined
    property color tint: Environment.palette.ink
    property string line: ""
    readonly property bool hasValue: value !== undefined && value !== null
    readonly property font figureFont: {
        const f = Tokens.monospacedDigits(Tokens.textStyle("title2"))
        f.weight = Font.DemiBold
        return f
    }

    spacing: 8

    Rectangle {
        objectName: "statSwatch"
        Layout.alignment: Qt.AlignVCenter
        implicitWidth: 8
        implicitHeight: 8
        radius: 2
        color: stat.tint
        Accessible.ignored: true
    }
    Text {
        objectName: "statValue"
        visible: stat.hasValue
        Layout.alignment: Qt.AlignBaseline
        text: stat.hasValue ? stat.value : ""
        textFormat: Text.PlainText
        font: stat.figureFont
        color: Environment.palette.ink
    }
    PlaceholderBar {
        objectName: "statPlaceholder"
        visible: !stat.hasValue
        Layout.alignment: Qt.AlignVCenter
        implicitWidth: 48
    }
    Text {
        objectName: "statLine"
        Layout.alignment: Qt.AlignBaseline
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        elide: Text.ElideRight
        text: stat.line
        textFormat: Text.PlainText
        font: Tokens.textStyle("callout")
        color: Environment.palette.ink2
    }
}
