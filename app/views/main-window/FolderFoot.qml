import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow

// The foot of a folder page: the page's line again (callout, ink3, digits of one width), at least
// 16 of space, then the folder's verbs, in one row centred on each other, 8 apart.
//
// `page` is { drive, trail, line } as the header takes it.
Item {
    id: foot
    property var page
    property WindowActions act: null
    signal share()

    readonly property alias lineText: lineText
    readonly property alias verbs: verbs

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 8
        Text {
            id: lineText
            objectName: "line"
            Layout.alignment: Qt.AlignVCenter
            // Whole points, so the layout's rounding never cuts a line that fits.
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.preferredWidth: Math.ceil(implicitWidth)
            Layout.maximumWidth: Math.ceil(implicitWidth)
            text: foot.page && foot.page.line ? foot.page.line : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
            color: foot.Environment.palette.ink3
        }
        Item {
            objectName: "spacer"
            Layout.fillWidth: true
            Layout.minimumWidth: 16
        }
        FolderVerbs {
            id: verbs
            objectName: "verbs"
            Layout.alignment: Qt.AlignVCenter
            page: foot.page
            act: foot.act
            onShare: foot.share()
        }
    }
}
