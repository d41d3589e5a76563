import QtQuick

// A tab of a drive's settings that comes from another module, found by its type name through the
// places' `viewNamed`: an empty panel while that view does not exist. The view is handed what it
// declares of the page's drive, context and service, the places, the live object and the drive id;
// what it asks of the window goes to the places: a person to show on the Team page (`personOpened`).
Item {
    id: slot
    property string name: ""
    property QtObject places: null
    property QtObject live: null
    property var driveID: null
    property var drive: null
    property var context: null
    property QtObject service: null
    readonly property url view: places && typeof places.viewNamed === "function" && name !== "" ? places.viewNamed(name) : ""
    readonly property bool empty: view.toString() === ""
    readonly property alias item: loader.item

    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Loader {
        id: loader
        objectName: "tabView:" + slot.name
        width: slot.width
        source: slot.empty ? "" : slot.view
        onLoaded: {
            const handed = {
                places: () => slot.places, live: () => slot.live, driveID: () => slot.driveID,
                drive: () => slot.drive, context: () => slot.context, service: () => slot.service
            }
            for (const key in handed)
                if (key in item) item[key] = Qt.binding(handed[key])
        }
    }
    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onPersonOpened(person) {
            if (slot.places && typeof slot.places.openPerson === "function") slot.places.openPerson(person)
        }
    }
}
