import QtQuick
import QtQuick.Layouts
import Pelk.Design

// The disk that holds the cache and the saves running out of room: the cache model's room line
// under a triangle, red when saves are paused and amber otherwise, and "Free up space…", which
// asks for the Storage settings. No line: nothing is drawn and no space is taken.
RowLayout {
    id: banner
    required property var cache
    readonly property string message: cache ? cache.roomMessage : ""
    readonly property bool paused: cache ? cache.savesPaused : false
    signal freeUpSpace()
    visible: message !== ""
    spacing: 8

    Symbol {
        objectName: "symbol"
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 1
        Layout.preferredWidth: 14
        Layout.preferredHeight: 14
        name: "exclamationmark.triangle.fill"
        color: banner.paused ? banner.Environment.palette.signalDanger : banner.Environment.palette.signalWarning
    }
    TextEdit {
        objectName: "line"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        readOnly: true
        selectByMouse: true
        text: banner.message
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        font: Tokens.textStyle("callout")
        color: banner.Environment.palette.ink
    }
    KeyButton {
        objectName: "freeUp"
        Layout.alignment: Qt.AlignTop
        text: "Free up space…"
        onClicked: banner.freeUpSpace()
    }
}
