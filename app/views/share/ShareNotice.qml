import QtQuick
import QtQuick.Layouts
import Pelk.Design

// A notice: a symbol in its tint, a callout text that wraps, and, when a verb is given, a key with
// that verb that runs `action`.
Item {
    id: notice
    property string symbol
    property string text
    property color tint: Environment.palette.ink2
    property string verb: ""
    property var action: function() {}

    implicitHeight: row.implicitHeight
    implicitWidth: row.implicitWidth
    // A screen reader reads the notice as its sentence.
    Accessible.role: Accessible.StaticText
    Accessible.name: notice.text

    RowLayout {
        id: row
        width: notice.width
        spacing: 8
        Symbol {
            objectName: "noticeSymbol"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
            name: notice.symbol
            font: Tokens.textStyle("callout")
            color: notice.tint
            Accessible.ignored: true
        }
        Text {
            objectName: "noticeText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: notice.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Tokens.textStyle("callout")
            color: Environment.palette.ink
        }
        KeyButton {
            objectName: "noticeVerb"
            visible: notice.verb !== ""
            text: notice.verb
            onClicked: notice.action()
        }
    }
}
