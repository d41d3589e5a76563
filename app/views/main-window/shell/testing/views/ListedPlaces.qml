import QtQuick
import Pelk.MainWindow

// A stand-in of the window's places (WindowPlaces) for the pictures of a place's panel: its `page`
// ("links", "trash", "placesLive") over `drive` (a drive value, {} for none), and the trash page's
// state (`trashed`, as MainWindowValues.trash takes it; null: no trash model, an empty stack). No
// view is found by name, so the links page and the places' live page are empty panels.
QtObject {
    id: places
    property string page: "trash"
    property var drive: ({})
    property var trashed: null

    readonly property string place: page === "placesLive" ? "settings" : page
    readonly property bool hasDrive: drive.id !== undefined
    readonly property var trashDrive: trash !== null ? drive : ({})
    readonly property QtObject trash: page === "trash" && hasDrive && trashed !== null ? live : null
    readonly property var links: page !== "links" ? ({}) : ({
        phase: "unavailable", links: [], drive: hasDrive ? drive.name : null, everyone: false,
        policy: { external: true, audience: "anyone", maxDays: null, requirePassword: false, downloads: true }
    })
    readonly property var driveID: hasDrive ? drive.id : null
    readonly property bool takeOverOffered: false

    property QtObject live: QtObject {
        readonly property var trash: MainWindowValues.trash(places.trashed || {})
        function restore(row) {}
        function shown() {}
    }
    function viewNamed(name) { return "" }
}
