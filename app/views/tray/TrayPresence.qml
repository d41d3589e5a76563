import QtQuick

// The tray's section of files open on other devices. It draws nothing for an answer with no rows
// and no unavailable text; the rows and the text join with the view of those files.
Item {
    property var answer
    implicitWidth: 424
    implicitHeight: 0
}
