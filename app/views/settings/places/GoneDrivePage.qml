import QtQuick
import QtQuick.Layouts
import Pelk.Settings

// The page of a drive place whose drive is not among this device's drives (or that names none): a
// settings page whose column holds one quiet line that says so, with "Back" to the drive's files,
// at a readable width.
SettingsPageScroll {
    id: page
    objectName: "goneDrivePage"
    property QtObject places: null
    identity: "gone"

    NoticeLine {
        objectName: "goneNotice"
        Layout.fillWidth: true
        // Back stays beside the sentence, at a readable width.
        Layout.maximumWidth: 560
        text: "That drive isn’t on this device any more. Your files weren’t touched."
        tone: "quiet"
        action: "Back"
        run: function() { if (page.places) page.places.backToFiles() }
    }
}
