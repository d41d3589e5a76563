import QtQuick
import Pelk.Design
import Pelk.MainWindow.Shell

// A sheet over the whole window: the scrim colour (72 % of the window's ground) fills the window
// and a click on it closes the sheet, as Escape does; the sheet (`content`) sits centred on the
// glass, and a click on the sheet itself stays with it. For assistive tools the sheet is a dialog.
// It fades in with the motion the shell chose for the sheet coming up, and out with the one it
// chose for the sheet going (`leave`, then `gone` once it has faded), at once under reduce motion;
// while it fades out it takes no click and no key. Escape is left to a question the shell's
// confirmation host asks over the sheet. The shell draws it only while no update sheet is up: the
// update sheet wins.
//
// `shellView` is the Shell it covers; `close` asks the window to close the sheet.
Item {
    id: scrim
    objectName: "sheetScrim"
    property Shell shellView: null
    property Component content: null
    signal close()
    // Told by the shell's sheet slot.
    signal gone()
    property bool leaving: false
    function leave() {
        leaving = true
        // Once the change that took the sheet away has settled, as on the way in.
        Qt.callLater(() => {
            if (!scrim.leaving) return
            if (scrim.shown === 0) scrim.gone()
            else scrim.shown = 0
        })
    }
    function enter() {
        leaving = false
        shown = 1
    }
    onShownChanged: if (leaving && shown === 0) gone()

    readonly property string motion: shellView ? shellView.shellMotion : ""
    property real shown: 0
    Behavior on shown { enabled: scrim.motion !== ""; ShellMove { motion: scrim.motion } }
    // Once the change that brought the sheet has settled, so the motion read is the one the shell
    // chose for it.
    Component.onCompleted: Qt.callLater(() => { if (!scrim.leaving) scrim.shown = 1 })

    readonly property var host: shellView ? shellView.confirmHost : null
    readonly property bool hostAsks: host !== null && (host.confirm !== null || host.sheet !== null)

    anchors.fill: parent
    opacity: shown
    enabled: !leaving

    // Tips of the page under the sheet end while it is up.
    TipCover { cover: scrim; active: !scrim.leaving }

    Shortcut {
        sequence: "Escape"
        enabled: !scrim.leaving && !scrim.hostAsks
        onActivated: scrim.close()
    }

    Rectangle {
        objectName: "scrimColour"
        anchors.fill: parent
        color: Environment.palette.overlayScrim
        MouseArea {
            objectName: "scrimTap"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            Accessible.ignored: true
            onClicked: scrim.close()
        }
    }

    FluidGlass {
        objectName: "sheetGlass"
        anchors.centerIn: parent
        width: sheet.item ? sheet.item.implicitWidth : 0
        height: sheet.item ? sheet.item.implicitHeight : 0
        radius: 12
        blending: FluidGlass.WithinWindow
        Accessible.role: Accessible.Dialog
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            Accessible.ignored: true
        }
        Loader {
            id: sheet
            objectName: "sheet"
            anchors.fill: parent
            sourceComponent: scrim.content
        }
    }
}
