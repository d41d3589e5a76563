import QtQuick
import Pelk.Design
import Pelk.Tray

// The three notices in the tray's column: the reach line cut off from the cloud with its reason,
// after the sign-in ended, signed out, and with changes not arriving; the disk-room banner almost
// full and with saves paused; the file manager extension notice with one line and with two.
Rectangle {
    width: 904
    height: Math.max(left.implicitHeight, right.implicitHeight) + 16
    color: Environment.palette.bg
    QtObject { id: low; property string roomMessage: "Data is almost full: 6 GB free. Saves stop when less than 5 GB is free."; property bool savesPaused: false }
    QtObject { id: paused; property string roomMessage: "Saves are paused: Data has 1 GB free, and PELK DRIVE needs 5 GB free to save safely. Free up 4 GB."; property bool savesPaused: true }
    QtObject { id: finderOne; property int status: 2; property var noticeLines: ["Turn on PELK DRIVE in Settings to get its right-click menu and badges in Files."]; function pressSettings() {} }
    QtObject { id: finderTwo; property int status: 2; property var noticeLines: ["Turn on PELK DRIVE in Settings to get its right-click menu and badges in Files.", "Don't see PELK DRIVE there? Quit PELK DRIVE and open it from your Applications folder."]; function pressSettings() {} }
    Column {
        id: left
        x: 8
        y: 8
        width: 424
        spacing: 16
        ReachLine { width: 424; reach: TrayValues.reachLine({ state: "unreachable", seconds: 420, reason: "connect to 203.0.113.7:443: network is unreachable (after 3 attempts over 20 s)" }) }
        ReachLine { width: 424; reach: TrayValues.reachLine({ state: "denied", refusal: "sessionExpired" }) }
        ReachLine { width: 424; reach: TrayValues.reachLine({ state: "denied", refusal: "signedOut" }) }
        ReachLine { width: 424; reach: TrayValues.reachLine({ state: "online", stale: "changes feed answered 503 Service Unavailable", staleSeconds: 1800 }) }
    }
    Column {
        id: right
        x: 472
        y: 8
        width: 424
        spacing: 16
        DiskRoomBanner { width: 424; cache: low }
        DiskRoomBanner { width: 424; cache: paused }
        FinderExtensionNotice { width: 424; finder: finderOne }
        FinderExtensionNotice { width: 424; finder: finderTwo }
    }
}
