// For the Qt Quick tests: waitForRendering(Frame.asked(item)) waits for a frame drawn after what
// the test changed. waitForRendering alone waits for the window's next frame, and when the last
// change was drawn already no frame comes: the wait runs into its timeout (5 s) and the test goes
// on as if it had been drawn, five seconds later. Asked for, the frame comes at once.
.pragma library
.import QtQuick as QQ

function asked(item) {
    const window = item ? item.QQ.Window.window : null
    if (window) window.update()
    return item
}
