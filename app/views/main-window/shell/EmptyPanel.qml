import QtQuick

// What a place's slot shows while the view it is loaded by name does not exist: nothing.
Item {
    objectName: "emptyPanel"
}
