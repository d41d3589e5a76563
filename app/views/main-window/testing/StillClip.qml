import QtQuick
import QtMultimedia

// For pictures of the player page: a clip that stands still a second in. The render tool waits a
// bounded while, so the clip is paused at its first frame on screen and set a second in (the test
// pattern stands still) rather than played to there, and the page's clock, which reads the player
// on its own beat, is read at once. It starts only once the window's first frame is on screen: the
// media stack gives the GUI thread one second to start the clip's video surface and, when it misses
// that, leaves the clip loading for good, and on a loaded machine under the sanitizers the first
// frame (every view made, its shaders compiled) takes longer than that.
QtObject {
    id: still
    property url clip
    // The player page showing the clip, and the window it is drawn in.
    property Item page: null
    property QtObject window: null
    readonly property bool ready: player.playbackState === MediaPlayer.PausedState && page !== null
                                  && page.duration > 0 && page.seconds >= 1

    readonly property MediaPlayer player: MediaPlayer {
        onPositionChanged: {
            if (still.player.position > 0 && still.player.playbackState === MediaPlayer.PlayingState) {
                still.player.pause()
                still.player.position = 1000
            }
            if (still.player.playbackState === MediaPlayer.PausedState && still.page) still.page.readClock()
        }
    }
    readonly property Connections starter: Connections {
        target: still.clip.toString() !== "" && still.player.source.toString() === "" ? still.window : null
        function onFrameSwapped() {
            still.player.source = still.clip
            still.player.play()
        }
    }
}
