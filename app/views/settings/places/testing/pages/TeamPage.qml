import QtQuick

// A stand-in for the TeamPage view, which records what the places hand it.
Item {
    objectName: "standIn:TeamPage"
    property QtObject places: null
    property QtObject live: null
    property var driveID: null
    property Component shortcut: null
}
