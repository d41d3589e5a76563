import QtQuick
import QtMultimedia
import Pelk.Design
import Pelk.MainWindow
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
    // The renderer waits a bounded number of frames, so the clip is paused at its first frame on
    // screen and set a second in (the test pattern stands still) rather than played to there.
    readonly property bool ready: player.playbackState === MediaPlayer.PausedState && page.duration > 0
                                  && page.seconds >= 1

    MediaPlayer {
        id: player
        onPositionChanged: {
            if (player.position > 0 && player.playbackState === MediaPlayer.PlayingState) {
                player.pause()
                player.position = 1000
            }
            // The page's clock reads the player on its own beat; here it is read at once.
            if (player.playbackState === MediaPlayer.PausedState) page.readClock()
        }
    }
    // The clip is given once the page has put its screen on the player: a player asked to play
    // while it loads for a screen it did not have yet can stall between loading and playing.
    Component.onCompleted: {
        player.source = Qt.resolvedUrl("listed/" + Listed.clips[String(view.fields.id)])
        player.play()
    }
    Cinema {
        id: page
        anchors.fill: parent
        item: MainWindowValues.item(view.fields)
        folder: Listed.drive.name
        player: player
        mounted: true
    }
}
