import QtQuick
import QtQuick.Layouts
import Pelk.Design

// A segmented chooser on a well of radius 8: one segment per option ({label, value}), the one
// whose value equals `selection` raised on a satin key in ink, the others in ink2; a click sets
// `selection` at once. Each segment is at least 24 high, its label padded 12 a side.
Item {
    id: segments
    property var options: []
    property var selection
    property string label
    signal chosen(var value)

    implicitWidth: row.implicitWidth + 4
    implicitHeight: row.implicitHeight + 4
    Accessible.role: Accessible.PageTabList
    Accessible.name: label

    Well { anchors.fill: parent; radius: 8 }
    RowLayout {
        id: row
        x: 2
        y: 2
        spacing: 4
        Repeater {
            model: segments.options
            delegate: RowButton {
                id: segment
                required property var modelData
                required property int index
                readonly property bool on: modelData.value === segments.selection
                objectName: "segment" + index
                radius: 8
                implicitHeight: Math.max(24, text.implicitHeight)
                implicitWidth: text.implicitWidth + 24
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.selected: on
                background: SatinKey { radius: 8; visible: segment.on }
                contentItem: Text {
                    id: text
                    text: segment.modelData.label
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: Tokens.textStyle("body")
                    color: segment.on ? segment.Environment.palette.ink : segment.Environment.palette.ink2
                }
                onClicked: {
                    segments.selection = modelData.value
                    segments.chosen(modelData.value)
                }
            }
        }
    }
}
