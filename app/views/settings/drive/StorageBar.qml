import QtQuick
import Qt5Compat.GraphicalEffects
import Pelk.Design
import Pelk.DriveSettings

// The disk a drive keeps its files on as one bar, in a band 36 high taking the width offered: a
// capsule trough 20 high, centred, holding six segments from the left (kept offline, waiting to
// upload, the cache, the headroom the cache may still take, everything else, free space) clipped to
// the capsule, each non-empty one of the first three and "other" with a 1-wide canvas line at its
// end, and, with a limit, a 4 x 28 ink marker at the limit. While measuring only the trough shows.
//
// While `editable`: a press or drag anywhere in the band sets `gb` to the limit under the pointer
// (tens of GB, 10 up to `maxGB`), calling `commit` once when it is released; the left and right
// arrows and a screen reader's decrease and increase step it by 10 GB and call `commit`; the band
// takes keyboard focus and shows the resize cursor. Otherwise the arrows pass on. A screen reader
// hears "This drive on its disk" and the figures.
Item {
    id: bar
    property var model: null
    property bool measuring: false
    property bool editable: false
    property int maxGB: 10
    property int gb: 10
    property var commit: null
    readonly property bool focused: activeFocus

    readonly property alias strip: strip
    readonly property alias marker: marker
    readonly property var widths: model ? model.widths(strip.width) : []
    // The marker's leading edge; -1 without a limit.
    readonly property real markerX: model ? model.markerLeading(widths, strip.width) : -1
    readonly property var palette_: Environment.palette

    function step(delta) {
        if (!editable || !model) return
        gb = model.steppedGB(gb, delta, maxGB)
        if (typeof commit === "function") commit()
    }

    implicitHeight: 36
    activeFocusOnTab: editable
    Keys.onLeftPressed: event => {
        event.accepted = editable
        step(-10)
    }
    Keys.onRightPressed: event => {
        event.accepted = editable
        step(10)
    }

    Accessible.role: Accessible.Slider
    Accessible.name: "This drive on its disk"
    Accessible.description: model ? model.summary(gb) : ""
    Accessible.focusable: editable
    Accessible.onIncreaseAction: step(10)
    Accessible.onDecreaseAction: step(-10)

    Item {
        id: strip
        objectName: "strip"
        width: bar.width
        height: 20
        anchors.verticalCenter: parent.verticalCenter

        Well { anchors.fill: parent; radius: Tokens.metrics.capsule }

        Item {
            id: segments
            objectName: "segments"
            anchors.fill: parent
            visible: !bar.measuring
            layer.enabled: true
            layer.effect: OpacityMask { maskSource: capsule }

            Row {
                Repeater {
                    model: bar.widths.length
                    Item {
                        id: segment
                        required property int index
                        readonly property real figure: bar.model ? bar.model.figures[index] : 0
                        objectName: "segment" + index
                        width: bar.widths[index]
                        height: strip.height
                        Rectangle {
                            anchors.fill: parent
                            visible: segment.index !== 5
                            color: segment.index === 0 ? bar.palette_.residencyKeptOffline
                                 : segment.index === 1 ? bar.palette_.transferUploading
                                 : segment.index === 4 ? bar.palette_.ink4
                                 : bar.palette_.residencyOnThisMac
                            opacity: segment.index === 3 ? 0.12 : 1
                        }
                        Hatch {
                            anchors.fill: parent
                            visible: segment.index === 3
                            tint: bar.palette_.residencyOnThisMac
                        }
                        Rectangle {
                            objectName: "separator"
                            visible: segment.figure !== 0 && segment.index !== 3 && segment.index !== 5
                            anchors.right: parent.right
                            width: 1
                            height: parent.height
                            color: bar.palette_.bg
                        }
                    }
                }
            }
        }
        Rectangle {
            id: capsule
            anchors.fill: parent
            radius: height / 2
            visible: false
        }

        Rectangle {
            id: marker
            objectName: "marker"
            visible: !bar.measuring && bar.markerX >= 0
            x: Math.max(bar.markerX, 0)
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            height: 28
            radius: 2
            color: bar.palette_.ink
            border.width: 1
            border.color: bar.palette_.bg
            HoverHandler { id: markerHover }
            HelpTip { text: bar.model ? bar.model.limitTip(bar.gb) : ""; shown: markerHover.hovered }
        }
    }

    MouseArea {
        objectName: "dragArea"
        anchors.fill: parent
        enabled: bar.editable
        preventStealing: true
        onPressed: mouse => {
            bar.forceActiveFocus()
            bar.gb = bar.model ? bar.model.gbAt(mouse.x, bar.widths, bar.maxGB, bar.gb) : bar.gb
        }
        onPositionChanged: mouse => {
            if (pressed && bar.model) bar.gb = bar.model.gbAt(mouse.x, bar.widths, bar.maxGB, bar.gb)
        }
        onReleased: if (typeof bar.commit === "function") bar.commit()
    }

    HoverHandler {
        objectName: "resizeCursor"
        enabled: bar.editable
        cursorShape: Qt.SizeHorCursor
    }
    FocusRing {
        anchors.fill: parent
        on: bar.editable && bar.activeFocus
        radius: height / 2
    }
}
