import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Models

// The line that offers the Recovery Kit while drives on this device stay closed: how many are
// closed, with a closed lock, in the warning colour (wrapping rather than cut short), and the
// button that opens the entry. The two sit on the sentence's first baseline.
RowLayout {
    id: callout
    // The number of closed drives.
    property int closed
    // Pressing the button.
    signal open()

    spacing: Tokens.metrics.spaceSm

    SymbolLabel {
        objectName: "closed"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignBaseline
        text: RecoverySentences.closedDrives(callout.closed)
        symbol: "lock.fill"
        color: callout.Environment.palette.signalWarning
    }
    KeyButton {
        objectName: "useKit"
        Layout.alignment: Qt.AlignBaseline
        text: "Use your Recovery Kit"
        onClicked: callout.open()
    }
}
