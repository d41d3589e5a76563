import QtQuick
import QtQuick.Layouts
import Pelk.Design

// The file manager extension switched off: the model's first notice line under an amber triangle
// with "Turn On…" (which remembers the press and opens the settings), and its second line when
// there is one. Any other status draws nothing.
ColumnLayout {
    id: notice
    required property var finder
    // FinderExtensionModel.Status: unknown 0, enabled 1, disabled 2.
    readonly property bool off: finder ? finder.status === 2 : false
    readonly property var lines: finder ? finder.noticeLines : []
    visible: off
    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Symbol {
            objectName: "symbol"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            name: "exclamationmark.triangle.fill"
            color: notice.Environment.palette.signalWarning
        }
        TextEdit {
            objectName: "line"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            readOnly: true
            selectByMouse: true
            text: notice.lines.length > 0 ? notice.lines[0] : ""
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font: Tokens.textStyle("callout")
            color: notice.Environment.palette.ink
        }
        KeyButton {
            objectName: "turnOn"
            Layout.alignment: Qt.AlignTop
            text: "Turn On…"
            onClicked: notice.finder.pressSettings()
        }
    }
    Text {
        objectName: "second"
        visible: notice.lines.length > 1
        Layout.fillWidth: true
        text: notice.lines.length > 1 ? notice.lines[1] : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Tokens.textStyle("caption")
        color: notice.Environment.palette.ink2
    }
}
