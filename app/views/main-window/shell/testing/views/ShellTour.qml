import QtQuick
import Pelk.FirstRun

// The shell over the listed drive, which is mounted, with the tour's card `index` over it.
Item {
    id: view
    width: 1280
    height: 800
    property int index: 0
    ListedShell { anchors.fill: parent }
    ShowMeAround {
        anchors.fill: parent
        index: view.index
    }
}
