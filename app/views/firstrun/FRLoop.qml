import QtQuick
import QtMultimedia

// The room's film: the clip at `url`, muted (it has no audio output), looping for good at half
// speed, filling its frame and cropping the edges. It takes no pointer, so clicks reach whatever
// lies beneath. It starts once the window's first frame is on screen: the media stack gives the
// GUI thread one second to start the clip's video surface and, when it misses that, leaves the clip
// loading for good, and a first frame (every view made, its shaders compiled) can take longer on a
// loaded machine.
Item {
    id: loop
    property url url
    readonly property alias player: player
    readonly property bool started: player.source.toString() !== ""

    Accessible.ignored: true
    enabled: false

    MediaPlayer {
        id: player
        loops: MediaPlayer.Infinite
        playbackRate: 0.5
        videoOutput: screen
    }
    VideoOutput {
        id: screen
        objectName: "screen"
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectCrop
    }
    Connections {
        target: !loop.started && loop.url.toString() !== "" ? loop.Window.window : null
        function onFrameSwapped() {
            player.source = loop.url
            player.play()
        }
    }
}
