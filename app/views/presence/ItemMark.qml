import QtQuick
import Pelk.Design
import Pelk.MainWindow

// An item's trailing mark (an mwItem). When someone has the file open on another device: the in-use
// mark and, with `photo`, a 16-point avatar of the person (else the device), 4 apart, the whole
// one accessible element whose name and tooltip are the open-elsewhere line. Otherwise the item's
// residency mark at its progress, or nothing while the residency is not known yet.
Item {
    id: mark
    property var item
    property bool photo: true
    readonly property bool elsewhere: item !== undefined && item !== null && item.openElsewhere
    readonly property bool known: item !== undefined && item !== null && !item.residencyUnknown
    // The open-elsewhere line (the item's state line while someone has it open), empty otherwise.
    readonly property string line: elsewhere ? item.stateText : ""

    implicitWidth: elsewhere ? (photo ? 36 : 16) : known ? 16 : 0
    implicitHeight: elsewhere || known ? 16 : 0

    Accessible.role: elsewhere ? Accessible.Graphic : Accessible.NoRole
    Accessible.name: line
    Accessible.ignored: !elsewhere

    // Each case is made only when it applies: a list draws many marks.
    Loader {
        objectName: "inUse"
        active: mark.elsewhere
        visible: active
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: Row {
            spacing: 4
            // The mark is drawn for its looks only: its own tooltip and name would speak over the line.
            ResidencyMark {
                objectName: "inUseMark"
                badge: "inUse"
                helps: false
                Accessible.ignored: true
                anchors.verticalCenter: parent.verticalCenter
            }
            Avatar {
                objectName: "person"
                visible: mark.photo
                name: mark.item.openBy
                size: 16
                Accessible.ignored: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    HoverHandler { id: hover; enabled: mark.elsewhere }
    // The tooltip is made while the pointer is over the mark: a list or a mosaic makes a mark for
    // every item it passes, and a tooltip is a popup of its own.
    HoverTip { objectName: "helpMaker"; tipName: "help"; text: mark.line; shown: hover.hovered }
    Loader {
        objectName: "residency"
        active: !mark.elsewhere && mark.known
        visible: active
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: ResidencyMark {
            badge: mark.item.badge
            progress: mark.item.progress
        }
    }
}
