import QtQuick
import QtTest

// The main window as the scene makes it: none until asked for; "PELK DRIVE", 1280 by 800,
// centred, at least 960 by 600; shown and raised from the tray; gone when closed; Ctrl+, in any
// window of the application opens it.
TestCase {
    id: test
    name: "MainWindow"
    when: windowShown

    function initTestCase() {
        compare(scene.window, null)
        compare(appState.mainWindowRequested, false)
    }

    function cleanup() {
        if (scene.window)
            scene.window.close()
        tryVerify(() => scene.window === null)
    }

    function test_fromTheTray() {
        scene.openMainFromTray()
        const w = scene.window
        verify(w !== null)
        compare(appState.mainWindowRequested, true)
        compare(w.title, "PELK DRIVE")
        compare(w.width, 1280)
        compare(w.height, 800)
        compare(w.minimumWidth, 960)
        compare(w.minimumHeight, 600)
        compare(w.maximumWidth, 16777215)
        // Centred on the screen's free area (the whole screen here).
        compare(w.screen.width, 1920)
        compare(w.x, w.screen.virtualX + (w.screen.width - 1280) / 2)
        compare(w.y, w.screen.virtualY + (w.screen.height - 800) / 2)
        verify(w.visible)
        tryCompare(w, "active", true)
        // Asked again, the same window comes forward.
        scene.openMainFromTray()
        compare(scene.window, w)
    }

    function test_closedThenAskedAgain() {
        scene.openMainFromTray()
        const first = scene.window
        first.width = 1000
        first.close()
        tryVerify(() => scene.window === null)
        scene.openMainFromDelegate()
        verify(scene.window !== null)
        verify(scene.window !== first)
        // Made afresh: its first size again.
        compare(scene.window.width, 1280)
    }

    function test_settingsShortcut() {
        compare(scene.window, null)
        // The test's own window stands for any other window of the application (the tray's).
        keyClick(Qt.Key_Comma, Qt.ControlModifier)
        tryVerify(() => scene.window !== null)
        verify(scene.window.visible)
        tryCompare(scene.window, "active", true)
    }
}
