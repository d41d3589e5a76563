import QtQuick
import Qt5Compat.GraphicalEffects
import Pelk.Design
import Pelk.Mounting
import Pelk.Updates

// The stage: the drive's art, `side` square, over its ground shadow, and the caption under it (the
// name, or "Your new drive" at 40 %, and the line of organisation, colour and who can open it).
// While busy the art sits at 0.96 and 0.86 with the sheen sweeping over it; while landing it shrinks
// to 24 points and moves by `drop`, and the shadow and caption fade. A new colour turns the old art
// away to 14 degrees and the new one in from -14, both fading. With motion off, every change is
// immediate and no sheen is drawn. The stage is one accessible element labelled by its caption.
Item {
    id: stage
    property var caption: ({ title: "", placeholder: true, line: "", label: "" })
    property string colour: "Pitch"
    property bool busy: false
    property bool made: false
    property bool captionShown: true
    property real side: 240
    property bool landing: false
    property point drop: Qt.point(0, 0)
    readonly property bool motionOff: Environment.reduceMotion || Environment.motionStill
    readonly property url art: DriveColours.source(colour)

    Accessible.role: Accessible.Graphic
    Accessible.name: caption.label

    // The art shown and the one leaving, so a colour change can turn one out and the other in.
    property string shownColour: colour
    property string leavingColour: ""
    property real turn: 0
    onColourChanged: {
        if (motionOff) {
            shownColour = colour
            return
        }
        leavingColour = shownColour
        shownColour = colour
        turn = 0
        turnIn.restart()
    }
    NumberAnimation {
        id: turnIn
        objectName: "turn"
        target: stage
        property: "turn"
        from: 0
        to: 1
        duration: CDMotion.glide
        easing.type: Easing.BezierSpline
        easing.bezierCurve: CDMotion.glideCurve
        onFinished: stage.leavingColour = ""
    }

    Column {
        anchors.centerIn: parent
        spacing: 24
        Item {
            id: group
            width: stage.side
            height: stage.side
            anchors.horizontalCenter: parent.horizontalCenter

            Rectangle {
                objectName: "ground"
                width: stage.side * 0.7
                height: stage.side * 0.08
                radius: height / 2
                anchors.horizontalCenter: parent.horizontalCenter
                y: stage.side / 2 + stage.side * 0.42 - height / 2
                color: Qt.rgba(0, 0, 0, 0.7)
                opacity: stage.landing ? 0 : 1
                layer.enabled: true
                layer.effect: FastBlur { radius: 16 }
                Behavior on opacity { enabled: !stage.motionOff; NumberAnimation { duration: CDMotion.glide } }
            }
            Item {
                id: square
                objectName: "artSquare"
                width: stage.side
                height: stage.side
                scale: stage.landing ? 24 / stage.side : stage.busy ? 0.96 : 1
                opacity: stage.busy ? 0.86 : 1
                transform: Translate {
                    x: stage.landing ? stage.drop.x : 0
                    y: stage.landing ? stage.drop.y : 0
                    Behavior on x { enabled: !stage.motionOff; NumberAnimation { duration: CDMotion.glide; easing.type: Easing.BezierSpline; easing.bezierCurve: CDMotion.glideCurve } }
                    Behavior on y { enabled: !stage.motionOff; NumberAnimation { duration: CDMotion.glide; easing.type: Easing.BezierSpline; easing.bezierCurve: CDMotion.glideCurve } }
                }
                Behavior on scale { enabled: !stage.motionOff; NumberAnimation { duration: CDMotion.glide; easing.type: Easing.BezierSpline; easing.bezierCurve: CDMotion.glideCurve } }
                Behavior on opacity { enabled: !stage.motionOff; NumberAnimation { duration: CDMotion.glide } }
                layer.enabled: true
                layer.effect: DropShadow {
                    color: Qt.rgba(0, 0, 0, 0.5)
                    radius: 24
                    samples: 49
                    verticalOffset: 16
                }

                CDTurned {
                    objectName: "leaving"
                    anchors.fill: parent
                    visible: stage.leavingColour !== ""
                    image: DriveColours.source(stage.leavingColour)
                    degrees: 14 * stage.turn
                    opacity: 1 - stage.turn
                }
                CDTurned {
                    id: shown
                    objectName: "art"
                    anchors.fill: parent
                    image: DriveColours.source(stage.shownColour)
                    degrees: stage.leavingColour !== "" ? -14 * (1 - stage.turn) : 0
                    opacity: stage.leavingColour !== "" ? stage.turn : 1
                }
                CDSheen {
                    id: sheen
                    objectName: "sheen"
                    anchors.fill: parent
                    visible: stage.busy && !stage.motionOff && stage.art.toString() !== ""
                    layer.enabled: visible
                    layer.effect: OpacityMask {
                        maskSource: Image { source: stage.art; width: square.width; height: square.height; fillMode: Image.PreserveAspectFit }
                    }
                }
            }
        }
        Column {
            objectName: "caption"
            width: stage.width - 64
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            opacity: stage.landing || !stage.captionShown ? 0 : 1
            Behavior on opacity { enabled: !stage.motionOff; NumberAnimation { duration: CDMotion.glide } }
            Text {
                objectName: "title"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: stage.caption.title
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.round(Tokens.textStyle("title").pixelSize * 1.6 * 0.6)
                font.family: Tokens.textStyle("title").family
                font.pixelSize: Math.round(Tokens.textStyle("title").pixelSize * 1.6)
                font.weight: Font.DemiBold
                font.letterSpacing: -0.6
                color: Qt.rgba(1, 1, 1, stage.caption.placeholder ? 0.4 : 0.95)
            }
            Text {
                objectName: "line"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: stage.caption.line
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font: Tokens.textStyle("callout")
                color: Qt.rgba(1, 1, 1, 0.6)
            }
        }
    }
}
