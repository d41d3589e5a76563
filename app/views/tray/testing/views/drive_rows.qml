import QtQuick
import Pelk.Design
import Pelk.Mounting
import Pelk.Tray

// The drive row in each state, with the drive's colour picture and the ghost: mounted, not
// mounted, two whose last mount failed (each with its sentence), mounting, ejecting,
// refused with its amber line, one without artwork or ghost, and one whose name is far too long. The right column keeps its controls out, as under the pointer
// (render with interactionShown=Hover to see the hover fill as well).
Rectangle {
    id: view
    width: 880
    height: column.implicitHeight + 16
    color: Environment.palette.bg
    readonly property var drives: [
        { name: "Studio", colour: "pitch", state: "mounted", line: "Mounted" },
        { name: "Archive", colour: "burntcopper", state: "notMounted", line: "Not mounted" },
        { name: "Footage", colour: "cobalt", state: "notMounted", failed: true,
          line: "Mount failed: Failed to mount Windows share: Connection refused" },
        { name: "Dailies", colour: "pitch", state: "notMounted", failed: true,
          line: "Not ready to mount yet. Try Mount again in a moment." },
        { name: "Plates", colour: "pitch", state: "mounting", line: "Mounting…" },
        { name: "Reports", colour: "pitch", state: "ejecting", line: "Ejecting…" },
        { name: "Edit bay", colour: "pitch", state: "refused",
          line: "Still saving after 2 minutes, so Edit bay was not ejected. Press Eject again to choose Eject anyway." },
        { name: "Bare", colour: "", state: "notMounted", line: "Not mounted" },
        { name: "A drive whose name goes on and on far past the width of the tray", colour: "pitch", state: "mounted",
          line: "Mounted" },
    ]
    function drive(d) {
        return { id: d.name, name: d.name, image: d.colour ? DriveColours.source(d.colour) : "",
                 ghostDark: d.colour ? "qrc:/pelk-tray/DriveUnmountedDark.svg" : "",
                 ghostLight: d.colour ? "qrc:/pelk-tray/DriveUnmountedLight.svg" : "",
                 state: d.state, line: d.line, failed: d.failed === true }
    }
    Row {
        id: column
        x: 8
        y: 8
        spacing: 16
        Repeater {
            model: [false, true]
            Column {
                required property bool modelData
                width: 424
                spacing: 4
                Repeater {
                    model: drives
                    TrayDriveRow {
                        required property var modelData
                        width: 424
                        drive: view.drive(modelData)
                        controlsShown: parent.modelData
                    }
                }
            }
        }
    }
}
