import QtQuick

// Placeholder of the move card of a drive's files, so the On this device tab loads; the card
// itself takes its place.
Item {
    property var state
    property string drive
    property string from
    property QtObject service
    property string driveID
}
