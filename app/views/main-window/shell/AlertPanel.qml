import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Account
import Pelk.Settings
import Pelk.Tray

// The alert column's one panel on the window's glass: top down, 12 apart and 16 in from every
// edge, the current drive's reach line, the ended sign-in, the safeguards' refusal with "Dismiss",
// the login agents down (their status line, which says what to do), the disk running out of room
// and the file manager extension switched off. Each line that has
// nothing to say takes no room. The panel is as wide as its widest line, and the column it stands
// in keeps it at most 880 wide. `alerts` is the window's WindowAlerts (pictures hand a stand-in
// with the same members).
FluidGlass {
    id: panel
    objectName: "alertPanel"
    property QtObject alerts: null
    // Nothing is said while no alerts are given (also while they go before the panel does).
    readonly property bool given: alerts !== null
    // The reach line's own "nothing to say", a reach not known yet.
    readonly property var quietReach: TrayValues.reachLine({})

    radius: 12
    blending: FluidGlass.WithinWindow
    implicitWidth: lines.implicitWidth + 32
    implicitHeight: lines.implicitHeight + 32

    ColumnLayout {
        id: lines
        x: 16
        y: 16
        width: panel.width - 32
        spacing: 12

        ReachLine {
            objectName: "reachLine"
            Layout.fillWidth: true
            reach: panel.given ? panel.alerts.reach : panel.quietReach
            onSignIn: panel.alerts.signInAgain()
        }
        SessionEndedLine {
            objectName: "sessionEndedLine"
            Layout.fillWidth: true
            visible: panel.given && panel.alerts.sessionEnded
            onSignIn: panel.alerts.signInAgain()
        }
        NoticeLine {
            objectName: "refusalLine"
            Layout.fillWidth: true
            visible: text !== ""
            text: panel.given ? panel.alerts.refusal : ""
            tone: "warning"
            action: "Dismiss"
            run: () => panel.alerts.dismissRefusal()
        }
        NoticeLine {
            objectName: "agentsLine"
            Layout.fillWidth: true
            visible: text !== ""
            text: panel.given ? panel.alerts.agents : ""
            tone: "warning"
        }
        DiskRoomBanner {
            objectName: "diskRoomLine"
            Layout.fillWidth: true
            cache: panel.given ? panel.alerts.cache : null
            onFreeUpSpace: panel.alerts.freeUpSpace()
        }
        FinderExtensionNotice {
            objectName: "extensionLine"
            Layout.fillWidth: true
            finder: panel.given ? panel.alerts.finder : null
        }
    }
}
