import QtQuick
import Pelk.Design

// A choice between a few values in a recessed well of radius 8: one segment per option
// ({value, title}, in order), 2 apart with 2 of padding, each its title (callout, medium, ink when
// chosen and ink3 otherwise) 12 in from its sides and at least 24 high. A satin key of radius 6
// lies behind the chosen segment and slides to the next one on the select spring (at once under
// reduce motion); a selection that matches no option lights no segment and shows no key.
// Pressing a segment sets `selection` to its value. `label` names the whole control.
Item {
    id: well
    property var options: []
    property var selection
    property string label: ""

    readonly property bool reduceMotion: Environment.reduceMotion
    readonly property int selectedIndex: {
        for (let i = 0; i < options.length; ++i) {
            if (options[i].value === selection) return i
        }
        return -1
    }
    readonly property alias key: key
    // The key glides only once the well has been laid out, so it appears in place.
    property bool settled: false
    Component.onCompleted: Qt.callLater(function() { well.settled = true })

    function segmentAt(i) { return buttons.itemAt(i) }

    implicitWidth: labels.implicitWidth + 4
    implicitHeight: labels.implicitHeight + 4
    Accessible.role: Accessible.Grouping
    Accessible.name: label

    Well {
        objectName: "well"
        anchors.fill: parent
        radius: 8
    }
    // The hover and press washes, under the key.
    Row {
        x: 2
        y: 2
        spacing: 2
        Repeater {
            id: buttons
            model: well.options
            RowButton {
                required property var modelData
                required property int index
                readonly property bool chosen: index === well.selectedIndex
                objectName: "segment-" + index
                // Its title's width; the count is read so that this follows once the titles exist.
                width: labelRepeater.count > index ? labelRepeater.itemAt(index).width : 0
                height: labels.height
                radius: 6
                focusPolicy: Qt.TabFocus
                onClicked: well.selection = modelData.value
                Accessible.name: modelData.title
                Accessible.selectable: true
                Accessible.selected: chosen
                contentItem: Item {}
            }
        }
    }
    SatinKey {
        id: key
        objectName: "key"
        radius: 6
        visible: well.selectedIndex >= 0
        readonly property Item under: well.selectedIndex >= 0 && labelRepeater.count > well.selectedIndex
                                      ? labelRepeater.itemAt(well.selectedIndex) : null
        x: 2 + (under ? under.x : 0)
        y: 2
        width: under ? under.width : 0
        height: labels.height
        Behavior on x {
            enabled: well.settled && !well.reduceMotion
            NumberAnimation { duration: Tokens.duration("motionPopoverIn"); easing: Tokens.easing("motionPopoverIn") }
        }
        Behavior on width {
            enabled: well.settled && !well.reduceMotion
            NumberAnimation { duration: Tokens.duration("motionPopoverIn"); easing: Tokens.easing("motionPopoverIn") }
        }
    }
    // The titles, over the key; the buttons beneath take the clicks.
    Row {
        id: labels
        x: 2
        y: 2
        spacing: 2
        Repeater {
            id: labelRepeater
            model: well.options
            Item {
                required property var modelData
                required property int index
                objectName: "title-" + index
                width: Math.ceil(title.implicitWidth) + 24
                height: Math.max(24, Math.ceil(title.implicitHeight))
                Text {
                    id: title
                    objectName: "title"
                    anchors.centerIn: parent
                    text: parent.modelData.title
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    font.family: Tokens.textStyle("callout").family
                    font.pixelSize: Tokens.textStyle("callout").pixelSize
                    font.weight: Font.Medium
                    color: parent.index === well.selectedIndex ? well.Environment.palette.ink : well.Environment.palette.ink3
                }
            }
        }
    }
}
