import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Testing
import "listed/listed.js" as Listed

// The player page playing the clip a drive the built daemon served keeps offline (listed/, written
// by pelk-listed-drive: the file its player opens), on the pitch the window's backdrop lays under
// the player. It is drawn once a frame of the clip is on screen, paused a second in, and the clock
// has read the clip's running time. Render at 1280x800 from a fresh listing (the clip is not kept
// beside the view).
Rectangle {
    id: view
    width: 1280
    height: 800
    color: Environment.palette.drivePitch
    readonly property var fields: Listed.items.filter(function(f) { return f.name === "A001_C002_0412.mov" })[0]
    readonly property bool ready: stillClip.ready
    StillClip {
        id: stillClip
        clip: Qt.resolvedUrl("listed/" + Listed.clips[String(view.fields.id)])
        page: page
        window: view.Window.window
    }
    Cinema {
        id: page
        anchors.fill: parent
        item: MainWindowValues.item(view.fields)
        folder: Listed.drive.name
        player: stillClip.player
        mounted: true
    }
}
