import QtQuick
import Pelk.Design
import Pelk.MainWindow.Shell

// A sheet over the whole window: the scrim colour (72 % of the window's ground) fills the window
// and a click on it closes the sheet, as Escape does; the sheet (`content`) sits centred on the
// glass, and a click on the sheet itself stays with it. For assistive tools the sheet is a dialog.
// It fades in with the motion the shell chose for the sheet coming up, at once under reduce
// motion. The shell draws it only while no update sheet is up: the update sheet wins.
//
// `shellView` is the Shell it covers; `close` asks the window to close the sheet.
Item {
    id: scrim
    objectName: "sheetScrim"
    property Shell shellView: null
    property Component content: null
    signal close()

    readonly property string motion: shellView ? shellView.shellMotion : ""
    property real shown: 0
    Behavior on shown { enabled: scrim.motion !== ""; ShellMove { motion: scrim.motion } }
    // Once the change that brought the sheet has settled, so the motion read is the one the shell
    // chose for it.
    Component.onCompleted: Qt.callLater(() => { scrim.shown = 1 })

    anchors.fill: parent
    opacity: shown

    Shortcut {
        sequence: "Escape"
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
