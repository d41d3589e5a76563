import QtQuick
import Pelk.Design
import Pelk.Places

// A drive place whose drive is not on this device any more: the one quiet line and its Back, at
// the top of the place panel. Draw at 1000x300.
Rectangle {
    width: 1000
    height: 300
    color: Environment.palette.bg

    PlacesLive {
        anchors.fill: parent
        places: QtObject {
            readonly property string place: "drive"
            readonly property var driveID: null
            function viewNamed(name) { return "" }
            function backToFiles() {}
            readonly property QtObject live: QtObject {
                readonly property string page: "gone"
                readonly property var driveID: null
                function appeared() {}
            }
        }
    }
}
