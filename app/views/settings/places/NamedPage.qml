import QtQuick

// A page of the places that comes from a module of its own, found by its type name through the
// places' `viewNamed`: an empty panel while that view does not exist. The view is handed what it
// declares of `places`, `live`, `driveID` (the live drive place's), `shortcut` and `devicesView`;
// a new `identity` makes a fresh page. Its implicit height is the page's, for a host that places
// it in a column.
Item {
    id: named
    property string name
    property QtObject places: null
    property QtObject live: null
    property var identity: null
    property Component shortcut: null
    property Component devicesView: null
    readonly property url view: places && typeof places.viewNamed === "function" && name !== "" ? places.viewNamed(name) : ""
    readonly property bool empty: view.toString() === ""
    readonly property alias item: slot.item
    implicitHeight: slot.item ? slot.item.implicitHeight : 0

    onIdentityChanged: {
        slot.active = false
        slot.active = true
    }

    Item {
        objectName: "emptyPanel"
        anchors.fill: parent
        visible: named.empty
    }
    Loader {
        id: slot
        objectName: "namedPage:" + named.name
        anchors.fill: parent
        source: named.empty ? "" : named.view
        onLoaded: {
            if ("places" in item) item.places = Qt.binding(() => named.places)
            if ("live" in item) item.live = Qt.binding(() => named.live)
            if ("driveID" in item) item.driveID = Qt.binding(() => named.live ? named.live.driveID : null)
            if ("shortcut" in item) item.shortcut = Qt.binding(() => named.shortcut)
            if ("devicesView" in item) item.devicesView = Qt.binding(() => named.devicesView)
        }
    }
}
