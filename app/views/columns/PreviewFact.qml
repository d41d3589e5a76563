import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Presence

// One fact of the preview: its label (ink3, in a 72-point column) and its value (ink2, one line),
// 12 apart on the first baseline, in the callout face with digits of one width; with `mark` the
// item's trailing mark leads the value, 8 before it.
RowLayout {
    id: fact
    property string label
    property string value
    property var mark: undefined
    readonly property font face: Tokens.monospacedDigits(Tokens.textStyle("callout"))
    spacing: 12
    Layout.fillWidth: true

    Text {
        objectName: "label"
        textFormat: Text.PlainText
        Layout.preferredWidth: 72
        Layout.alignment: Qt.AlignTop
        text: fact.label
        font: fact.face
        color: fact.Environment.palette.ink3
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 8
        ItemMark {
            visible: fact.mark !== undefined
            item: fact.mark
            photo: true
        }
        Text {
            objectName: "value"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: fact.value
            font: fact.face
            color: fact.Environment.palette.ink2
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
