import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings
import Pelk.DriveSettings

// A drive's On this device tab: whether files not yet here can download (signed out, offline), then
// the drive's storage card.
ColumnLayout {
    id: tab
    objectName: "driveDeviceTab"
    property var drive: null
    property var context: null
    property QtObject service: null

    readonly property string reachLine: !context ? ""
        : !context.signedIn ? "Signed out. Files not already here can\u2019t download until you sign in."
        : !context.online ? "You\u2019re offline. Files already on this device still open. Nothing new downloads until you\u2019re back."
        : ""

    spacing: 16

    NoticeLine {
        objectName: "reachLine"
        Layout.fillWidth: true
        visible: tab.reachLine !== ""
        text: tab.reachLine
        tone: "quiet"
        action: tab.context && !tab.context.signedIn ? "Sign in" : ""
        run: function() { if (tab.service) tab.service.signIn() }
    }

    DriveStorageCard {
        Layout.fillWidth: true
        drive: tab.drive
        service: tab.service
    }
}
