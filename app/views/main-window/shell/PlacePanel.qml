import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts
import Pelk.MainWindow
import Pelk.MainWindow.Shell

// The panel of the window's current place, as `places` (a WindowPlaces) says: the links and the
// trash places hold their page in a stack that scrolls (leading, 24 apart) — the links page, and
// the drive's trash page over the drive's own trash model, left out without a drive or its model;
// the team, settings, account and drive places hold the places' live page. The links page and the
// places' live page are slots loaded by name, handed `places` (and the links page `model` and the
// part of it the scroll shows), each an empty panel while its view does not exist.
Item {
    id: panel
    property QtObject places: null
    readonly property string page: places ? places.page : ""

    // A drive's trash can hold more than a window shows: the stack scrolls, with room under its
    // last row for the transfers pill that floats over the window's foot.
    Flickable {
        id: scroll
        objectName: "placeScroll"
        anchors.fill: parent
        visible: panel.page === "links" || panel.page === "trash"
        contentWidth: width
        contentHeight: stack.implicitHeight + 96
        boundsBehavior: Flickable.StopAtBounds
        Basic.ScrollBar.vertical: Basic.ScrollBar { policy: Basic.ScrollBar.AsNeeded }

        ColumnLayout {
            id: stack
            objectName: "placeStack"
            width: scroll.width
            spacing: 24

            Loader {
                id: linksSlot
                objectName: "linksSlot"
                active: panel.page === "links"
                visible: active
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                readonly property url view: active ? panel.places.viewNamed("SharePage") : ""
                source: view.toString() !== "" ? view : Qt.resolvedUrl("EmptyPanel.qml")
                onLoaded: {
                    if ("places" in item) item.places = Qt.binding(() => panel.places)
                    if ("model" in item) item.model = Qt.binding(() => panel.places.links)
                    // A page of many rows builds those the scroll shows.
                    if ("viewTop" in item) item.viewTop = Qt.binding(() => scroll.contentY - linksSlot.y)
                    if ("viewHeight" in item) item.viewHeight = Qt.binding(() => scroll.height)
                }
            }
            Loader {
                objectName: "trashSlot"
                active: panel.page === "trash" && panel.places.trash !== null
                visible: active
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                sourceComponent: DriveTrashPage {
                    objectName: "trashPage"
                    readonly property QtObject live: panel.places.trash
                    drive: panel.places.trashDrive
                    trash: live ? live.trash : MainWindowValues.trash({})
                    onRestore: row => { if (live) live.restore(row) }
                    onAppeared: if (live) live.shown()
                }
            }
        }
    }

    Loader {
        objectName: "placesLiveSlot"
        anchors.fill: parent
        active: panel.page === "placesLive"
        readonly property url view: active ? panel.places.viewNamed("PlacesLive") : ""
        source: view.toString() !== "" ? view : Qt.resolvedUrl("EmptyPanel.qml")
        onLoaded: if ("places" in item) item.places = Qt.binding(() => panel.places)
    }
}
