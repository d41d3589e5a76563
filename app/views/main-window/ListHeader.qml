import QtQuick
import QtQuick.Layouts
import Pelk.Design

// The labels over a folder's list, 32 tall, on ItemRow's columns: a clear spacer as wide as the
// rows' picture column (64 with `frames`, else 32), then "Name" taking the rest, "Kind" 144, "Size"
// 80 (right-aligned over the right-aligned sizes), "Modified" 144 and "Where" 144; spacing 16,
// inset 8 leading and 16 trailing, in the caption style and inkTertiary. Too narrow for them all,
// the later columns give way as the rows' do (ListColumns); over the 20-wide column of marks the
// state column leaves "Where" out.
Item {
    id: header
    property bool frames: false
    readonly property font style: Tokens.textStyle("caption")
    readonly property color ink: Environment.palette.ink3

    implicitHeight: 32

    ListColumns { id: fit; width: header.width; frames: header.frames }

    component Label: Text {
        textFormat: Text.PlainText
        // Set, so a mirrored layout mirrors it with the rows' names.
        horizontalAlignment: Text.AlignLeft
        font: header.style
        color: header.ink
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    RowLayout {
        objectName: "stack"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 16
        spacing: 16

        Item {
            objectName: "picture"
            Layout.preferredWidth: header.frames ? 64 : 32
        }
        Label {
            objectName: "name"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            text: "Name"
        }
        Label {
            objectName: "kind"
            visible: fit.kind
            Layout.preferredWidth: 144
            text: "Kind"
        }
        Label {
            objectName: "size"
            visible: fit.size
            Layout.preferredWidth: 80
            horizontalAlignment: Text.AlignRight
            text: "Size"
        }
        Label {
            objectName: "modified"
            visible: fit.modified
            Layout.preferredWidth: 144
            text: "Modified"
        }
        Label {
            objectName: "state"
            Layout.preferredWidth: fit.stateWidth
            text: fit.stateFull ? "Where" : ""
        }
    }
}
