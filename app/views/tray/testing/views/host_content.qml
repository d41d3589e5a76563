import QtQuick

// A stand-in for the tray's content in the host's tests: 440 wide, as tall as `tall`, raising
// dismiss on Escape as the tray's window does.
Rectangle {
    property int tall: 300
    signal dismiss()
    width: 440
    height: tall
    color: "white"
    focus: true
    Keys.onEscapePressed: dismiss()
}
