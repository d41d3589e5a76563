import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Tray

// Whether the drive's cloud can be reached, as up to four parts for the caller's column: the
// headline with its symbol (a red triangle when the sign-in ended, an amber one for other trouble,
// a grey cloud otherwise), "Sign in again" when that is the cure, the raw reason in two lines at
// most, and the staleness group when changes from other devices stopped arriving. `reach` is a
// TrayValues.reachLine map; nothing to say draws nothing.
ColumnLayout {
    id: line
    property var reach: ({ headline: "", trouble: false, symbol: "cloud", tint: "secondary", signIn: false, reason: "",
                           staleLine: "", stale: "" })
    signal signIn()
    readonly property bool shows: reach.headline !== "" || reach.staleLine !== ""
    function tintColour(t) {
        const p = line.Environment.palette
        return t === "danger" ? p.signalDanger : t === "warning" ? p.signalWarning : p.ink2
    }
    visible: shows
    spacing: 6

    RowLayout {
        objectName: "headline"
        visible: line.reach.headline !== ""
        Layout.fillWidth: true
        spacing: 8
        Symbol {
            objectName: "headlineSymbol"
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            Layout.alignment: Qt.AlignVCenter
            name: line.reach.symbol
            color: line.tintColour(line.reach.tint)
        }
        Text {
            objectName: "headlineText"
            Layout.fillWidth: true
            text: line.reach.headline
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Tokens.textStyle("caption")
            color: line.reach.trouble ? line.Environment.palette.ink : line.Environment.palette.ink2
        }
    }
    KeyButton {
        objectName: "signIn"
        visible: line.reach.signIn
        text: "Sign in again"
        onClicked: line.signIn()
    }
    TextEdit {
        id: reasonText
        objectName: "reason"
        visible: line.reach.reason !== ""
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        text: line.reach.reason
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        font.family: "monospace"
        font.pixelSize: Tokens.textStyle("caption2").pixelSize
        color: line.Environment.palette.ink2
        // At most two lines.
        Layout.maximumHeight: fontMetrics.lineSpacing * 2
        clip: true
        FontMetrics { id: fontMetrics; font: reasonText.font }
    }
    RowLayout {
        objectName: "staleness"
        visible: line.reach.staleLine !== ""
        Layout.fillWidth: true
        spacing: 8
        Symbol {
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            name: "arrow.triangle.2.circlepath"
            color: line.Environment.palette.signalWarning
        }
        Text {
            objectName: "staleText"
            Layout.fillWidth: true
            text: line.reach.staleLine
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Tokens.textStyle("caption")
            color: line.Environment.palette.ink
        }
    }
    TextEdit {
        id: staleText
        objectName: "stale"
        visible: line.reach.staleLine !== "" && line.reach.stale !== ""
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        text: line.reach.stale
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        font.family: "monospace"
        font.pixelSize: Tokens.textStyle("caption2").pixelSize
        color: line.Environment.palette.ink2
        Layout.maximumHeight: staleMetrics.lineSpacing * 2
        clip: true
        FontMetrics { id: staleMetrics; font: staleText.font }
    }
}
