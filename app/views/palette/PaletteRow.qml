import QtQuick
import Pelk.Design
import Pelk.MainWindow

// One result: its icon in a 32-wide frame (a folder, a document, or the item's residency mark), its
// name on one line cut in the middle with the first match of the query, ignoring case, in the
// strongest ink, its detail below, and "↵" while it is the selected row; at least 48 high, on a
// 10-corner wash while selected. The tooltip is the item's path, or its name without one.
Item {
    id: row
    // {id, name, detail, isFolder, badge ("" for none), drive, path}
    property var item: ({})
    // The field's text exactly as typed.
    property string query
    property bool selected: false

    readonly property var palette_: Environment.palette
    readonly property bool dark: Environment.dark
    readonly property string name: item.name ?? ""
    readonly property string help: item.path ? item.path : name
    // Where the query first falls in the name, ignoring case; -1 for none.
    readonly property int matchAt: query === "" ? -1 : name.toLowerCase().indexOf(query.toLowerCase())

    implicitWidth: 544
    implicitHeight: Math.max(48, line.implicitHeight + 12)

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
    readonly property string marked: {
        if (matchAt < 0) return escaped(name)
        const end = matchAt + query.length
        return escaped(name.slice(0, matchAt)) + "<font color=\"" + palette_.ink + "\">"
            + escaped(name.slice(matchAt, end)) + "</font>" + escaped(name.slice(end))
    }

    Rectangle {
        objectName: "wash"
        anchors.fill: parent
        radius: 10
        color: row.selected ? (row.dark ? Qt.rgba(1, 1, 1, 0.07) : Qt.rgba(0, 0, 0, 0.06)) : "transparent"
    }

    Row {
        id: line
        x: 8
        width: row.width - 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Item {
            objectName: "icon"
            width: 32
            height: 32
            anchors.verticalCenter: parent.verticalCenter
            Symbol {
                visible: !row.item.badge
                anchors.centerIn: parent
                width: 20
                height: 20
                name: row.item.isFolder ? "folder" : "doc"
                color: row.palette_.ink2
            }
            ResidencyMark {
                visible: !!row.item.badge
                anchors.centerIn: parent
                badge: row.item.badge || "cloud"
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: line.width - 32 - 12 - (enter.visible ? enter.width + 12 : 0) - 8
            Text {
                objectName: "name"
                width: parent.width
                text: row.marked
                textFormat: Text.StyledText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font: Tokens.textStyle("body")
                color: row.palette_.ink2
            }
            Text {
                objectName: "detail"
                width: parent.width
                text: row.item.detail ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Tokens.textStyle("callout")
                color: row.palette_.ink3
            }
        }
        KeyCap {
            id: enter
            objectName: "enter"
            visible: row.selected
            anchors.verticalCenter: parent.verticalCenter
            text: "\u21b5"
        }
    }

    HoverHandler { id: hover }
    HelpTip { objectName: "help"; text: row.help; shown: hover.hovered }
}
