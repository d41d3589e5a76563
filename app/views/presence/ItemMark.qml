import QtQuick
import Pelk.Design
import Pelk.MainWindow

// An item's trailing mark: a 16-point picture of the person who has it open on another device
// (with `photo`), its open-elsewhere line as tooltip and accessible name; otherwise its residency
// mark, unless the residency is not known yet, when it shows nothing.
Item {
    id: mark
    property var item
    property bool photo: true
    readonly property bool elsewhere: item !== undefined && item.openBy !== "" && photo
    readonly property bool known: item !== undefined && !item.residencyUnknown

    implicitWidth: elsewhere || known ? 16 : 0
    implicitHeight: 16

    Avatar {
        objectName: "person"
        visible: mark.elsewhere
        name: mark.elsewhere ? mark.item.openBy : ""
        size: 16
        Accessible.name: mark.elsewhere ? mark.item.stateText : ""
        HoverHandler { id: hover }
        HelpTip { text: mark.elsewhere ? mark.item.stateText : ""; shown: hover.hovered }
    }
    ResidencyMark {
        objectName: "residency"
        visible: !mark.elsewhere && mark.known
        badge: mark.item ? mark.item.badge : "cloud"
        progress: mark.item ? mark.item.progress : undefined
    }
}
