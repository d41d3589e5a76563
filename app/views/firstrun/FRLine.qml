import QtQuick
import Pelk.Design
import Pelk.Updates

// One status line under a card's heading, centred in the width it is given, in the callout style:
// `quiet` plain in tertiary ink; `wait` with a small spinner sat on the text's first baseline,
// tertiary ink; `warn` with the amber warning triangle, secondary ink; `done` with the green check,
// primary ink. The text wraps and the person can select it.
Item {
    id: line
    enum Kind { Quiet, Wait, Warn, Done }
    property string text
    property int kind: FRLine.Quiet
    readonly property var palette_: Environment.palette
    readonly property font font: Tokens.textStyle("callout")
    readonly property real markWidth: mark.visible ? mark.width + 8 : 0

    implicitWidth: markWidth + natural.implicitWidth
    implicitHeight: Math.max(body.implicitHeight, mark.visible ? mark.height : 0)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        id: natural
        visible: false
        text: line.text
        font: line.font
        textFormat: Text.PlainText
    }
    Item {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        width: line.markWidth + body.width
        height: line.height

        Item {
            id: mark
            objectName: "mark"
            visible: line.kind !== FRLine.Quiet
            width: line.kind === FRLine.Wait ? spinner.width : glyph.implicitWidth
            height: line.kind === FRLine.Wait ? spinner.height : glyph.implicitHeight
            // The spinner's centre 4 above the first baseline; a glyph centred on the first line.
            y: line.kind === FRLine.Wait ? body.baselineOffset - 4 - height / 2
                                         : Math.max(0, (metrics.height - height) / 2)
            UpdateRing {
                id: spinner
                objectName: "spinner"
                visible: line.kind === FRLine.Wait
                size: 12
                tint: line.palette_.ink3
            }
            Symbol {
                id: glyph
                objectName: "glyph"
                visible: line.kind === FRLine.Warn || line.kind === FRLine.Done
                name: line.kind === FRLine.Warn ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
                color: line.kind === FRLine.Warn ? line.palette_.signalWarning : line.palette_.signalSuccess
                font: Tokens.textStyle("caption")
            }
        }
        TextEdit {
            id: body
            objectName: "text"
            x: line.markWidth
            width: Math.min(natural.implicitWidth + 1, line.width - line.markWidth)
            text: line.text
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            horizontalAlignment: TextEdit.AlignHCenter
            font: line.font
            color: line.kind === FRLine.Done ? line.palette_.ink : line.kind === FRLine.Warn ? line.palette_.ink2
                                                                                            : line.palette_.ink3
            selectionColor: line.palette_.accent
            selectedTextColor: line.palette_.accentInk
            activeFocusOnPress: false
            Accessible.ignored: true
        }
    }
    FontMetrics {
        id: metrics
        font: line.font
    }
}
