import QtQuick
import Pelk.Design
import Pelk.Tray

// The files of an open group under its summary: its first 8 rows (nested) and, past 8, "and N
// more" (callout, ink3, 52 in so it lines up with the titles, at least 28 high). It unrolls from
// under the summary as it fades in, along the 0.56 s curve as the group opens and the 0.18 s one
// as it closes, clipped to what has unrolled; with reduce motion it appears and goes at once.
Item {
    id: files
    property var group
    property bool open: false
    readonly property bool reduceMotion: Environment.reduceMotion
    // 0 closed to 1 open.
    property real unrolled: 0
    // The curve of the change under way: motionSettleIn opening, settle closing. The run is set up
    // as `open` changes, with the curve of the new state (a Behavior, or a binding read in the
    // handler, could still give the old one).
    readonly property string motion: open ? "motionSettleIn" : "settle"
    readonly property alias list: list

    implicitWidth: 424
    implicitHeight: list.implicitHeight * unrolled
    height: implicitHeight
    clip: true

    Component.onCompleted: unrolled = open ? 1 : 0
    onOpenChanged: {
        roll.stop()
        if (reduceMotion) {
            unrolled = open ? 1 : 0
            return
        }
        const curve = open ? "motionSettleIn" : "settle"
        roll.to = open ? 1 : 0
        roll.duration = Tokens.duration(curve)
        roll.easing = Tokens.easing(curve)
        roll.start()
    }
    NumberAnimation { id: roll; target: files; property: "unrolled" }

    Column {
        id: list
        width: files.width
        y: -(1 - files.unrolled) * implicitHeight
        opacity: files.unrolled
        visible: files.unrolled > 0
        Repeater {
            model: KeyedList { values: files.unrolled > 0 && files.group ? files.group.shown : [] }
            TrayTransferRow {
                required property var value
                objectName: "file-" + value.id
                width: files.width
                transfer: value
                nested: true
            }
        }
        Item {
            id: more
            objectName: "more"
            readonly property alias text: moreText.text
            readonly property alias label: moreText
            visible: moreText.text !== ""
            width: files.width
            height: visible ? Math.max(28, moreText.implicitHeight) : 0
            Text {
                id: moreText
                x: 52
                width: parent.width - 52
                anchors.verticalCenter: parent.verticalCenter
                text: files.group ? files.group.more : ""
                textFormat: Text.PlainText
                font: Tokens.textStyle("callout")
                color: files.Environment.palette.ink3
            }
        }
    }
}
