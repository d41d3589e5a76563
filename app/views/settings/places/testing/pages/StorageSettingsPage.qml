import QtQuick

// A stand-in for the StorageSettingsPage view, which records what the places hand it.
Item {
    objectName: "standIn:StorageSettingsPage"
    property QtObject places: null
    property QtObject live: null
    property var driveID: null
    property Component shortcut: null
}
