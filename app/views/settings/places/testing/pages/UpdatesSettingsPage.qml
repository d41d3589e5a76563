import QtQuick

// A stand-in for the UpdatesSettingsPage view, which records what the places hand it.
Item {
    objectName: "standIn:UpdatesSettingsPage"
    property QtObject places: null
    property QtObject live: null
    property var driveID: null
    property Component shortcut: null
}
