import QtQuick
import Pelk.Design
import Pelk.MainWindow

// Put over a row or tile of `item` (it fills its parent): what the item verbs of the view
// environment let a person do with it besides clicking. A right click opens the item's context
// menu, whose "Make online only…" asks the environment's confirmation host first (at once without
// one); dragging carries its file out with its name (`dragURL`: none when the verbs name no file or
// another device is still uploading it); a folder takes every drag of files, is outlined 2 points
// inside its edge in the contrast colour, corners `radius`, while one hovers, and copies what is
// dropped into itself (`drop`, a function of the dropped URLs, or null: the drop is taken and
// nothing runs). Without verbs there is no menu, drag or copy; the outline still shows. A view that
// answers drags and drops itself sets `dragURL` and `drop`.
Item {
    id: verbs
    property var item
    property real radius: 0
    readonly property ItemVerbSet verbSet: ViewEnvironment.itemVerbs
    readonly property QtObject confirmHost: ViewEnvironment.confirmHost
    property url dragURL: verbSet && item !== undefined ? verbSet.dragURL(item) : ""
    property var drop: verbSet && item !== undefined && item.isFolder
                       ? function(urls) { verbs.verbSet.copyIn(urls, verbs.item) } : null
    readonly property bool targeted: dropArea.containsDrag
    readonly property alias menu: menu

    anchors.fill: parent

    TapHandler {
        objectName: "menuTap"
        enabled: verbs.verbSet !== null && verbs.item !== undefined
        acceptedButtons: Qt.RightButton
        // The menu is built when it opens, so its entries act on the item as it is then.
        onTapped: (point) => {
            menu.entries = verbs.verbSet.menu(verbs.item, verbs.confirmHost)
            menu.popup(point.position.x, point.position.y)
        }
    }
    EntryMenu {
        id: menu
        objectName: "menu"
    }

    // Dragging the item out carries its file, and its name for a receiver that names what it keeps.
    Item {
        id: dragged
        objectName: "dragged"
        Drag.dragType: Drag.Automatic
        Drag.supportedActions: Qt.CopyAction
        Drag.mimeData: ({ "text/uri-list": verbs.dragURL.toString(),
                          "text/plain": verbs.item !== undefined ? verbs.item.name : "" })
    }
    DragHandler {
        objectName: "dragging"
        enabled: verbs.dragURL.toString() !== ""
        target: null
        onActiveChanged: dragged.Drag.active = active
    }

    DropArea {
        id: dropArea
        objectName: "dropArea"
        anchors.fill: parent
        enabled: verbs.item !== undefined && verbs.item.isFolder
        // Only drags that carry file URLs; a folder takes each of them.
        keys: ["text/uri-list"]
        onDropped: (drop) => {
            drop.accept(Qt.CopyAction)
            if (typeof verbs.drop === "function") verbs.drop(drop.urls)
        }
    }
    Rectangle {
        objectName: "dropRing"
        anchors.fill: parent
        antialiasing: true
        radius: verbs.radius
        color: "transparent"
        border.width: 2
        border.color: verbs.Environment.palette.focusColor
        visible: verbs.targeted
    }
}
