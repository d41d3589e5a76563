import QtQuick
import QtQuick.Layouts
import Pelk.Design

// The line above the activity tab's rows about this device's saves the team does not have yet:
// the disk symbol while they are kept here through an outage, the upload symbol while they are on
// their way, and the sentence, in the callout font, wrapping, 8 in from every side.
Item {
    id: waiting
    property string text
    property bool outage: false

    implicitWidth: 424
    implicitHeight: row.implicitHeight + 16

    RowLayout {
        id: row
        x: 8
        y: 8
        width: waiting.width - 16
        spacing: 8
        Symbol {
            objectName: "symbol"
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            Layout.alignment: Qt.AlignTop
            name: waiting.outage ? "internaldrive" : "arrow.up.circle"
            color: waiting.Environment.palette.ink2
        }
        Text {
            objectName: "text"
            Layout.fillWidth: true
            text: waiting.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font: Tokens.textStyle("callout")
            color: waiting.Environment.palette.ink2
        }
    }
}
