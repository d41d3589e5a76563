import QtQuick
import QtQuick.Layouts
import Pelk.Design

// A segmented choice whose segments can be refused with a reason: one segment per choice
// ({value, label}, in order), 2 apart and 2 in from the well of radius 8, together filling the
// rail's width. A segment is its label (callout, medium; ink when picked, ink2 otherwise) 12 in
// from its sides and at least 24 high, on a row button of radius 6; the picked one has a satin key
// of radius 6 behind it. A choice `allowed` refuses is disabled, still drawn as picked when it is,
// and its tooltip reads "Label: why"; an allowed one's reads its label. Pressing an allowed segment
// reports `pick` with its value, also when it is the picked one: the rail changes nothing itself,
// it shows `picked` until its owner hands it another.
Item {
    id: rail
    property var choices: []
    property var picked
    property var allowed: function(value) { return true }
    property string why: ""
    property string label: ""
    signal pick(var value)

    function segmentAt(i) { return segments.itemAt(i) }
    function tipOf(choice) { return rail.allowed(choice.value) ? choice.label : choice.label + ": " + rail.why }

    implicitWidth: row.implicitWidth + 4
    implicitHeight: row.implicitHeight + 4
    Accessible.role: Accessible.Grouping
    Accessible.name: label

    Well {
        objectName: "well"
        anchors.fill: parent
        radius: 8
    }
    RowLayout {
        id: row
        x: 2
        y: 2
        width: rail.width - 4
        height: rail.height - 4
        spacing: 2
        Repeater {
            id: segments
            model: rail.choices
            Item {
                id: segment
                required property var modelData
                required property int index
                readonly property bool chosen: modelData.value === rail.picked
                readonly property bool refused: !rail.allowed(modelData.value)
                readonly property string tip: rail.tipOf(modelData)
                objectName: "segment-" + index
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 24
                implicitWidth: title.implicitWidth + 24
                implicitHeight: Math.max(24, title.implicitHeight)

                SatinKey {
                    objectName: "key"
                    anchors.fill: parent
                    radius: 6
                    visible: segment.chosen
                }
                RowButton {
                    id: button
                    anchors.fill: parent
                    radius: 6
                    enabled: !segment.refused
                    focusPolicy: Qt.TabFocus
                    Accessible.name: segment.modelData.label
                    Accessible.selectable: true
                    Accessible.selected: segment.chosen
                    Accessible.description: segment.refused ? rail.why : ""
                    onClicked: rail.pick(segment.modelData.value)
                    contentItem: Item {}
                }
                Text {
                    id: title
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 24)
                    text: segment.modelData.label
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Tokens.textStyle("callout").family
                    font.pixelSize: Tokens.textStyle("callout").pixelSize
                    font.weight: Font.Medium
                    color: segment.chosen ? rail.Environment.palette.ink : rail.Environment.palette.ink2
                    opacity: segment.refused ? 0.5 : 1
                }
                // A disabled button hears no pointer; the reason is still told on hover.
                HoverHandler { id: hover }
                HelpTip { objectName: "tip"; text: segment.tip; shown: hover.hovered }
            }
        }
    }
}
