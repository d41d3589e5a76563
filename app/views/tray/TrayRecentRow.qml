import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Tray

// A recently used file or folder: a row button whose row shows the place's name (the whole path as
// its tooltip), a folder or document symbol, the folder that holds it, and when it was used. Its
// context menu offers to open it.
RowButton {
    id: recent
    // {path, shownPath (the path as the views draw names), isFolder, at (a date)}
    property var place: ({ path: "", isFolder: false, at: new Date() })
    readonly property string shownPath: place.shownPath ?? place.path
    // The day the row is read against (now, or a picture's fixed day).
    property date now: new Date()
    signal open()
    readonly property string name: shownPath.split("/").filter(function(p) { return p !== "" }).slice(-1)[0] || ""
    readonly property string folder: {
        const parts = shownPath.split("/").filter(function(p) { return p !== "" })
        return parts.length > 1 ? parts[parts.length - 2] : ""
    }
    readonly property alias contextMenu: menu

    radius: 10
    selected: false
    rest: "transparent"
    lit: false
    ring: undefined
    hovers: true
    fills: true
    padding: 0
    implicitWidth: 424
    onClicked: open()
    Accessible.name: name

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }
    EntryMenu {
        id: menu
        objectName: "contextMenu"
        entries: TrayValues.recentMenu(recent.place.path, function() { recent.open() })
    }

    contentItem: TrayRow {
        title: recent.name
        help: recent.shownPath
        leading: Component {
            Symbol {
                objectName: "symbol"
                width: 20
                height: 20
                name: recent.place.isFolder ? "folder" : "doc"
                color: recent.Environment.palette.ink2
            }
        }
        detail: Component { TrayDetailLine { text: recent.folder } }
        trailing: Component {
            Text {
                objectName: "when"
                text: Labels.relativeDayText(recent.place.at, recent.now)
                textFormat: Text.PlainText
                font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
                color: recent.Environment.palette.ink3
            }
        }
    }
}
