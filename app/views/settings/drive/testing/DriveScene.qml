import QtQuick
import Pelk.DriveSettings.Testing

// A drive's settings page's surroundings for tests and pictures: a stand-in of the places (its
// back and its named views: none exist) and of their live object, whose drive and onlooker are
// made from `fields` and `onlooker` and whose service is scripted.
QtObject {
    id: scene
    property var fields: ({})
    property var onlooker: ({})
    property var colours: ["pitch", "forest", "burnt-copper", "ember", "sand", "chalk", "midnight", "sky", "babyblue"]
    property bool hasDrive: true
    property int backs: 0
    readonly property ScriptedDriveService service: ScriptedDriveService {}
    readonly property QtObject places: QtObject {
        function backToFiles() { scene.backs += 1 }
        function viewNamed(name) { return "" }
    }
    readonly property QtObject live: QtObject {
        readonly property var driveSettings: scene.hasDrive ? DriveSamples.drive(scene.fields) : null
        readonly property var settingsContext: DriveSamples.context(scene.onlooker)
        readonly property var colours: scene.colours
        readonly property QtObject service: scene.service
        readonly property var driveID: scene.hasDrive ? DriveSamples.drive(scene.fields).id : null
    }
}
