import QtQuick

// A stand-in for the GeneralSettingsPage view, which records what the places hand it.
Item {
    objectName: "standIn:GeneralSettingsPage"
    property QtObject places: null
    property QtObject live: null
    property var driveID: null
    property Component shortcut: null
}
