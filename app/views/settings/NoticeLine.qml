import QtQuick
import QtQuick.Layouts
import Pelk.Design

// One line of message: the tone's symbol in the tone's colour, the text in the callout style
// (ink2 when quiet, ink otherwise), wrapping, and a button titled `action` when both an action and
// `run` are given. A success line settles in on appearing and on each new text.
Item {
    id: notice
    property string text
    // "quiet", "success", "warning" or "danger".
    property string tone: "quiet"
    property string action
    property var run: null
    readonly property var palette_: Environment.palette
    readonly property bool hasButton: action.length > 0 && typeof run === "function"
    readonly property string symbol: tone === "success" ? "checkmark.circle"
                                     : tone === "warning" ? "exclamationmark.triangle"
                                     : tone === "danger" ? "exclamationmark.octagon" : "info.circle"
    readonly property color toneColor: tone === "success" ? palette_.signalSuccess
                                       : tone === "warning" ? palette_.signalWarning
                                       : tone === "danger" ? palette_.destructiveText : palette_.ink3

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    RowLayout {
        id: row
        width: notice.width
        spacing: 8
        Settle {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: Math.max(0, Math.round(label.baselineOffset - mark.height * 0.8))
            value: notice.text
            onAppear: notice.tone === "success"
            done: function(oldValue, newValue) { return notice.tone === "success" && oldValue !== newValue }
            Symbol {
                id: mark
                objectName: "toneSymbol"
                name: notice.symbol
                color: notice.toneColor
                font: label.font
                width: implicitWidth
                height: implicitHeight
                Accessible.ignored: true
            }
        }
        Text {
            id: label
            objectName: "noticeText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: notice.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Tokens.textStyle("callout")
            color: notice.tone === "quiet" ? notice.palette_.ink2 : notice.palette_.ink
            // A screen reader reads the line: an outcome is often the only word of how a change went.
            Accessible.role: Accessible.StaticText
            Accessible.name: notice.text
        }
        KeyButton {
            objectName: "noticeAction"
            visible: notice.hasButton
            Layout.leftMargin: 8
            text: notice.action
            onClicked: notice.run()
        }
    }
}
