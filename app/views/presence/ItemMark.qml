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

    // One of the two is made, as the item asks: a column draws many marks.
    Loader {
        objectName: "person"
        active: mark.elsewhere
        sourceComponent: Avatar {
            name: mark.item.openBy
            size: 16
            Accessible.name: mark.item.stateText
            HoverHandler { id: hover }
            HelpTip { text: mark.item.stateText; shown: hover.hovered }
        }
    }
    Loader {
        objectName: "residency"
        active: !mark.elsewhere && mark.known
        sourceComponent: ResidencyMark {
            badge: mark.item.badge
            progress: mark.item.progress
        }
    }
}
