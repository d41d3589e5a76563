import QtQuick
import Pelk.Versions

// What the window presents for a file's versions: the sheet over the controller the window made
// for it, reading the list each time it is shown, and telling the controller when the drive is
// mounted or the network comes and goes (not for the first values).
VersionsSheet {
    id: live
    property bool mounted: true
    property bool online: true

    onMountedChanged: controller.update(mounted, online)
    onOnlineChanged: controller.update(mounted, online)
    onVisibleChanged: if (visible) controller.load()
    Component.onCompleted: if (visible) controller.load()
}
