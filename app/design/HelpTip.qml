import QtQuick
import QtQuick.Templates as T
import Pelk.Design

// A view's tooltip: `text` in the caption style and ink, on a small surfaceRaised plate with an
// edgeStrong outline, shown below the pointer's item after the desktop's tooltip delay while
// `shown` (the caller's hover), and gone at once when `shown` ends, or sooner (TipWatch): when the
// pointer leaves the item or the window, on a press or Escape, and while the item is hidden or
// faded out. An empty text shows nothing. The plate lives in the window's overlay, so it takes its
// colours from the item it helps.
T.ToolTip {
    id: tip
    property bool shown: false
    readonly property var palette_: parent ? parent.Environment.palette : Environment.palette
    readonly property TipWatch watch: TipWatch { host: tip.parent; active: tip.shown }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    visible: shown && text !== "" && !watch.ended
    delay: Qt.styleHints.mousePressAndHoldInterval
    y: parent ? parent.height + 4 : 0
    padding: 6
    margins: 4
    closePolicy: T.Popup.NoAutoClose

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: Tokens.textStyle("caption")
        color: tip.palette_.ink
        wrapMode: Text.Wrap
        width: Math.min(implicitWidth, 320)
    }
    background: Rectangle {
        radius: Tokens.metrics.rTag
        color: tip.palette_.surfaceRaised
        border.width: 1
        border.color: tip.palette_.edgeStrong
    }
}
