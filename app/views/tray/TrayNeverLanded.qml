import QtQuick
import Pelk.Design
import Pelk.Tray

// Under the copies kept of saves that never reached their drive, one way to clear them all: what
// they are (callout, ink2, wrapping: the apps that made them were never told they were saved, so
// saving again is theirs) over two buttons, keeping every copy beside as a recovery copy or
// discarding them all, 8 apart; 8 of padding, the text set in as far as the rows' titles are.
// `clear(choice)` carries the choice out: "keepBeside" or "discard".
Item {
    id: bar
    property int copies: 0
    signal clear(string choice)
    readonly property alias lineText: line

    implicitWidth: 424
    implicitHeight: column.implicitHeight + 16

    Column {
        id: column
        x: 8 + 32 + 12
        y: 8
        width: bar.width - x - 8
        spacing: 8
        Text {
            id: line
            objectName: "line"
            width: parent.width
            text: TrayValues.neverLandedLine(bar.copies)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Tokens.textStyle("callout")
            color: bar.Environment.palette.ink2
        }
        Row {
            spacing: 8
            KeyButton {
                objectName: "keepBeside"
                text: TrayValues.keepBesideTitle(bar.copies)
                onClicked: bar.clear("keepBeside")
            }
            KeyButton {
                objectName: "discard"
                text: TrayValues.discardTitle(bar.copies)
                onClicked: bar.clear("discard")
            }
        }
    }
}
