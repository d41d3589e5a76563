import QtQuick
import QtQuick.Layouts
import QtMultimedia
import Qt5Compat.GraphicalEffects
import Pelk.Design
import Pelk.MainWindow

// The player page, always dark: a 16:9 stage (CinemaValues.stage) on the palette's black with
// rounded corners and a deep shadow, showing the clip through `player` (the window controller's
// media player, fitted without cropping) or, without one, the card that says why it cannot play
// here with the way on; the title pill at the top, the close key at the top left and the control
// bar at the bottom (play and pause, the clock and scrubber, the captions placeholder, mute and the
// details toggle), which moves left with the inspector to stay under the stage.
//
// `playing` and `muted` are the page's own: it starts the player when it appears and pauses it
// when it goes; play and pause flip `playing`, which the end of the clip does not reset. The clock
// reads the player every 0.5 s. Escape closes the page; Space plays and pauses while there is a
// player. What the keys ask for is the window's: `download`, `mount`, `toggleInspector`, `close`.
Item {
    id: cinema
    property var item: MainWindowValues.item({})
    property string folder
    property QtObject player: null
    property bool inspector: false
    property bool mounted: false
    property bool muted: false
    property bool playing: false

    signal download()
    signal toggleInspector()
    signal close()
    signal mount()

    // The clock's reading, in seconds.
    property real seconds: 0
    property real duration: 0

    readonly property var stage: CinemaValues.stage(width, height, inspector)
    readonly property var card: CinemaValues.card(item, mounted)
    readonly property var palette_: Environment.palette
    // The card's lines wrap rather than run past the stage.
    readonly property real cardTextWidth: Math.max(0, stage.width - 96)

    Environment.appearance: Environment.Dark

    function togglePlay() {
        if (!player) return
        if (playing) player.pause()
        else player.play()
        playing = !playing
    }
    function toggleMute() {
        muted = !muted
        if (player && player.audioOutput) player.audioOutput.muted = muted
    }
    function seek(share, duration) {
        const at = CinemaValues.seekPosition(share, duration)
        if (player && at !== undefined) player.position = at
    }
    function readClock() {
        seconds = player ? player.position / 1000 : 0
        duration = player ? player.duration / 1000 : 0
    }
    function attach() {
        if (player) player.videoOutput = screen
        readClock()
    }

    // Showing the page starts the clip. The window makes the player when the page is already on
    // its way in, so a player handed over later starts as one given at once would; one that
    // replaces another carries on as the page believes the last one was, playing or paused.
    property bool started: false
    function start() {
        player.play()
        playing = true
        started = true
    }
    onPlayerChanged: {
        attach()
        if (player && (playing || !started)) start()
    }
    Component.onCompleted: {
        attach()
        if (player && !started) start()
    }
    // The player outlives the page: it lets go of the screen before the screen goes, or its last
    // frame is handed to a screen already half destroyed.
    Component.onDestruction: if (player) {
        player.pause()
        if (player.videoOutput === screen) player.videoOutput = null
    }

    Timer {
        objectName: "clock"
        interval: 500
        repeat: true
        running: true
        triggeredOnStart: true
        onTriggered: cinema.readClock()
    }

    Shortcut {
        sequence: "Escape"
        onActivated: cinema.close()
    }
    Shortcut {
        sequence: "Space"
        enabled: cinema.player !== null
        onActivated: cinema.togglePlay()
    }

    RectangularGlow {
        objectName: "shadow"
        x: stageFrame.x
        y: stageFrame.y + 24
        width: stageFrame.width
        height: stageFrame.height
        visible: width > 0 && height > 0
        glowRadius: 32
        spread: 0
        cornerRadius: 12 + glowRadius
        color: Qt.rgba(0, 0, 0, 0.6)
    }

    Item {
        id: stageFrame
        objectName: "stage"
        width: cinema.stage.width
        height: cinema.stage.height
        x: cinema.stage.centreX - width / 2
        y: cinema.stage.centreY - height / 2
        layer.enabled: width > 0 && height > 0
        layer.effect: OpacityMask { maskSource: stageShape }

        Rectangle {
            id: stageShape
            anchors.fill: parent
            radius: 12
            color: cinema.palette_.driveBlack
        }
        VideoOutput {
            id: screen
            objectName: "screen"
            anchors.fill: parent
            visible: cinema.player !== null
            fillMode: VideoOutput.PreserveAspectFit
        }
        Item {
            objectName: "card"
            visible: cinema.player === null
            anchors.centerIn: parent
            width: cardColumn.implicitWidth + 48
            height: cardColumn.implicitHeight + 48

            Rectangle {
                anchors.fill: parent
                radius: 12
                color: Qt.rgba(cinema.palette_.driveBlack.r, cinema.palette_.driveBlack.g, cinema.palette_.driveBlack.b, 0.72)
            }
            Column {
                id: cardColumn
                anchors.centerIn: parent
                spacing: 12
                Text {
                    objectName: "headline"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, cinema.cardTextWidth)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: cinema.card.headline
                    textFormat: Text.PlainText
                    font.family: Tokens.textStyle("body").family
                    font.pixelSize: Tokens.textStyle("body").pixelSize
                    font.weight: Font.DemiBold
                    color: cinema.palette_.driveChalk
                }
                Text {
                    objectName: "line"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, cinema.cardTextWidth)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: cinema.card.line
                    textFormat: Text.PlainText
                    font: Tokens.textStyle("callout")
                    color: cinema.palette_.driveChalk
                    opacity: 0.72
                }
                Key {
                    objectName: "cardKey"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: cinema.card.key !== "none"
                    symbol: cinema.card.keySymbol
                    title: cinema.card.keyTitle
                    prominent: true
                    enabled: cinema.card.keyEnabled
                    onClicked: {
                        if (cinema.card.key === "download") cinema.download()
                        else if (cinema.card.key === "mount") cinema.mount()
                    }
                }
            }
        }
    }

    Item {
        id: titlePill
        objectName: "titlePill"
        y: 16
        height: 32
        width: Math.min(16 + 16 + 8 + title.implicitWidth + 16, Math.max(0, cinema.width - 32))
        anchors.horizontalCenter: parent.horizontalCenter
        CinemaGlass { anchors.fill: parent; radius: 12 }
        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            ResidencyMark {
                objectName: "mark"
                anchors.verticalCenter: parent.verticalCenter
                badge: cinema.item.badge
                progress: cinema.item.progress
            }
            Text {
                id: title
                objectName: "title"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, titlePill.width - 32 - 16 - 8)
                text: CinemaValues.title(cinema.item, cinema.folder)
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.family: Tokens.textStyle("callout").family
                font.pixelSize: Tokens.textStyle("callout").pixelSize
                font.weight: Font.Medium
                color: cinema.palette_.ink
            }
        }
    }

    Key {
        objectName: "closeKey"
        x: 104
        y: 16
        symbol: "xmark"
        title: "Close"
        onClicked: cinema.close()
    }

    Item {
        id: bar
        objectName: "controlBar"
        width: cinema.stage.barWidth
        height: 48
        x: (cinema.width - width) / 2 - cinema.stage.barShift
        y: cinema.height - 24 - height
        CinemaGlass { anchors.fill: parent; radius: 9999 }

        // A bar narrower than its controls cuts them rather than drawing past its capsule.
        RowLayout {
            clip: true
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 12
            spacing: 12

            GlyphButton {
                id: playButton
                objectName: "play"
                enabled: cinema.player !== null
                Accessible.name: cinema.playing ? "Pause" : "Play"
                HelpTip { text: playButton.Accessible.name; shown: playButton.hovered }
                contentItem: Symbol { name: cinema.playing ? "pause.fill" : "play.fill"; color: playButton.glyphColour; width: 16; height: 16 }
                onClicked: cinema.togglePlay()
            }
            Text {
                objectName: "time"
                text: CinemaValues.clock(cinema.seconds, cinema.duration)
                textFormat: Text.PlainText
                font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
                color: cinema.palette_.ink
            }
            Scrubber {
                objectName: "scrubber"
                Layout.fillWidth: true
                Layout.minimumWidth: 120
                Layout.maximumHeight: 28
                fraction: CinemaValues.fraction(cinema.seconds, cinema.duration)
                onSeek: (share) => cinema.seek(share, cinema.duration)
            }
            Row {
                id: captions
                objectName: "captions"
                spacing: 4
                HoverHandler { id: captionsHover }
                HelpTip { text: "Transcript arrives later"; shown: captionsHover.hovered }
                Symbol {
                    name: "captions.bubble"
                    width: 16
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    color: cinema.palette_.ink3
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Later"
                    font.family: Tokens.textStyle("caption2").family
                    font.pixelSize: Tokens.textStyle("caption2").pixelSize
                    font.weight: Font.Medium
                    color: cinema.palette_.ink3
                }
            }
            GlyphButton {
                id: muteButton
                objectName: "mute"
                Accessible.name: cinema.muted ? "Unmute" : "Mute"
                HelpTip { text: muteButton.Accessible.name; shown: muteButton.hovered }
                contentItem: Symbol { name: cinema.muted ? "speaker.slash" : "speaker.wave.2"; color: muteButton.glyphColour; width: 16; height: 16 }
                onClicked: cinema.toggleMute()
            }
            GlyphButton {
                id: detailsButton
                objectName: "details"
                Accessible.name: cinema.inspector ? "Hide details" : "Show details"
                HelpTip { text: detailsButton.Accessible.name; shown: detailsButton.hovered }
                contentItem: Symbol { name: "sidebar.right"; color: detailsButton.glyphColour; width: 16; height: 16 }
                onClicked: cinema.toggleInspector()
            }
        }
    }
}
