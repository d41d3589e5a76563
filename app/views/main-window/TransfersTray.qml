import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Pelk.Design
import Pelk.MainWindow
import Pelk.Tray

// The window's transfers tray, 440 wide, 8 in on every side: a 40-high header ("Transfers", how
// many rows are moving, and the close key, which Escape presses too) over the tray's own activity
// list of the same rows with both groups open, scrolling once it passes 440 high (a short list
// makes a short tray). A row's action goes out through `act`, the one clear of the copies of saves
// that never landed through `clearNeverLanded`; `close` asks the shell to close it.
// The shell draws the glass under it, and lets go of Escape (`escapeCloses`) while something over
// the tray takes that key.
Item {
    id: tray
    property var rows: []
    property string note
    property bool escapeCloses: true
    signal act(var row, string action)
    signal clearNeverLanded(string choice)
    signal close()

    readonly property var palette_: Environment.palette

    implicitWidth: 440
    implicitHeight: body.implicitHeight + 16
    width: implicitWidth
    height: implicitHeight

    Shortcut {
        sequence: "Escape"
        enabled: tray.escapeCloses
        onActivated: tray.close()
    }

    Column {
        id: body
        x: 8
        y: 8
        width: tray.width - 16
        spacing: 0

        Item {
            objectName: "header"
            width: body.width
            height: 40
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 4
                spacing: 8
                Text {
                    objectName: "title"
                    textFormat: Text.PlainText
                    text: "Transfers"
                    font.family: Tokens.textStyle("body").family
                    font.pixelSize: Tokens.textStyle("body").pixelSize
                    font.weight: Font.DemiBold
                    color: tray.palette_.ink
                }
                Text {
                    objectName: "count"
                    textFormat: Text.PlainText
                    // Copies kept for the person do not move.
                    text: TrayValues.movingText(activity.plan.moving)
                    font: Tokens.textStyle("callout")
                    color: tray.palette_.ink3
                }
                Item { Layout.fillWidth: true }
                GlyphButton {
                    id: closeButton
                    objectName: "close"
                    Accessible.name: "Close"
                    HelpTip { text: "Close"; shown: closeButton.hovered }
                    contentItem: Symbol { name: "xmark"; color: closeButton.glyphColour; width: 16; height: 16 }
                    onClicked: tray.close()
                }
            }
        }

        Flickable {
            id: scroll
            objectName: "list"
            width: body.width
            height: Math.min(440, contentHeight)
            contentWidth: width
            contentHeight: activity.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: TrayScrollBar {}
            TrayActivity {
                id: activity
                objectName: "activity"
                width: scroll.width
                rows: tray.rows
                note: tray.note
                open: ({ up: true, down: true })
                onAct: (row, action) => tray.act(row, action)
                onClearNeverLanded: (choice) => tray.clearNeverLanded(choice)
            }
        }
    }
}
