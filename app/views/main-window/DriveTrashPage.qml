import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings

// What was deleted from one drive, drawn from the page's state (`trash`, an mwTrash) and never
// changing it: the page header, then the empty state (a well naming the drive over the trash's
// note) or how long the drive keeps things, how many are listed and one row per deleted item with
// the time it has left and a Restore key; below them the outcome of the last restore and one
// warning per refused one. A row's Restore, from its key or its context menu, raises `restore`
// with that row; the owner puts it back. The texts that hang on the time are read against `now`,
// taken when the page is built and again whenever the state changes: they do not tick.
ColumnLayout {
    id: page
    // {id, name, mounted, image}, as a drive value gives them.
    property var drive: ({ id: "", name: "", mounted: false, image: "" })
    property var trash: MainWindowValues.trash({})
    // Read again each time the state changes; a picture gives a fixed one.
    property date now: { page.trash; return new Date() }
    signal restore(var row)
    // The page came on screen (made, or shown again): the owner reloads the trash.
    signal appeared()

    readonly property var rows: trash.rows
    readonly property var palette_: Environment.palette

    spacing: 24
    Component.onCompleted: appeared()
    onVisibleChanged: if (visible) appeared()

    PageHeader {
        objectName: "header"
        Layout.fillWidth: true
        drive: page.drive
        symbol: "trash"
        title: "Trash"
        line: page.trash.headerLine(page.drive ? page.drive.name : "")
    }

    Item {
        id: empty
        objectName: "empty"
        visible: page.rows.length === 0
        Layout.fillWidth: true
        implicitHeight: emptyColumn.implicitHeight + 2 * 48
        Well { anchors.fill: parent; radius: 12 }
        ColumnLayout {
            id: emptyColumn
            anchors.horizontalCenter: parent.horizontalCenter
            y: 48
            width: Math.min(480, parent.width)
            spacing: 8
            Symbol {
                objectName: "emptySymbol"
                Layout.alignment: Qt.AlignHCenter
                name: "trash"
                font: Tokens.textStyle("title")
                color: page.palette_.ink3
                Accessible.ignored: true
            }
            Text {
                objectName: "emptyTitle"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: emptyColumn.width
                text: page.trash.emptyTitle(page.drive ? page.drive.name : "")
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.family: Tokens.textStyle("body").family
                font.pixelSize: Tokens.textStyle("body").pixelSize
                font.weight: Font.DemiBold
                color: page.palette_.ink
            }
            Text {
                objectName: "emptyNote"
                visible: text !== ""
                Layout.fillWidth: true
                text: page.trash.note
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font: Tokens.textStyle("callout")
                color: page.palette_.ink3
            }
        }
    }

    ColumnLayout {
        objectName: "listed"
        visible: page.rows.length > 0
        Layout.fillWidth: true
        spacing: 12

        Row {
            objectName: "kept"
            spacing: 8
            Text {
                objectName: "keptFor"
                anchors.verticalCenter: parent.verticalCenter
                text: page.trash.keptFor
                textFormat: Text.PlainText
                font.family: Tokens.textStyle("callout").family
                font.pixelSize: Tokens.textStyle("callout").pixelSize
                font.weight: Font.DemiBold
                color: page.palette_.ink2
            }
            Text {
                objectName: "count"
                anchors.verticalCenter: parent.verticalCenter
                text: page.trash.count
                textFormat: Text.PlainText
                font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
                color: page.palette_.ink3
            }
        }

        Column {
            objectName: "rows"
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: page.rows
                DriveTrashRow {
                    required property var modelData
                    width: parent.width
                    row: modelData
                    now: page.now
                    onRestore: page.restore(modelData)
                }
            }
        }
    }

    NoticeLine {
        objectName: "landed"
        visible: page.trash.landed !== ""
        Layout.fillWidth: true
        tone: "success"
        text: page.trash.landed
    }
    Repeater {
        model: page.trash.refused
        NoticeLine {
            required property string modelData
            objectName: "refused"
            Layout.fillWidth: true
            tone: "warning"
            text: modelData
        }
    }
}
