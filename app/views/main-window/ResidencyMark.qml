import QtQuick
import QtQuick.Shapes
import Pelk.Design
import Pelk.MainWindow

// Where an item's bytes are, in 16 by 16: for kept offline, downloading, uploading and uploads from
// another device a ring (a track in ink4 and an arc from the top, clockwise, to the progress; full
// for kept offline) round the badge's symbol, greyed while `paused`; for the other badges the bare
// symbol in the badge's tint (a lock in ink). One accessible element whose label says the badge and
// its percent; the same with "%" as its tooltip. A change of badge that lands bytes plays the
// settle beat. `badge` is a badge's raw value, `progress` a fraction or undefined. A view that
// gives the mark a sentence of its own turns `helps` off, so only its tooltip shows.
Item {
    id: mark
    property string badge: "cloud"
    property var progress: undefined
    property bool paused: false
    property bool helps: true

    readonly property var look: Residency.look(badge, progress, paused)
    readonly property color colour: Environment.palette[look.colour]
    readonly property string label: Residency.label(badge, progress)
    readonly property string help: Residency.help(badge, progress)

    implicitWidth: 16
    implicitHeight: 16

    Accessible.role: Accessible.Indicator
    Accessible.name: label
    HoverHandler { id: hover; enabled: mark.helps }
    // Made while the pointer is over the mark, as an item mark's: views make a mark for every item
    // they pass.
    HoverTip { objectName: "tipMaker"; text: mark.help; shown: hover.hovered && mark.helps }

    Settle {
        anchors.fill: parent
        value: mark.badge
        done: function(from, to) { return Residency.settles(from, to) }
        Item {
            width: 16
            height: 16
            Shape {
                objectName: "ring"
                x: 2
                y: 2
                width: 12
                height: 12
                visible: mark.look.ring
                ShapePath {
                    strokeColor: mark.Environment.palette.ink4
                    strokeWidth: 1.5
                    fillColor: "transparent"
                    capStyle: ShapePath.FlatCap
                    PathAngleArc { centerX: 6; centerY: 6; radiusX: 5.25; radiusY: 5.25; startAngle: 0; sweepAngle: 360 }
                }
                ShapePath {
                    objectName: "arc"
                    strokeColor: mark.look.fraction > 0 ? mark.colour : "transparent"
                    strokeWidth: 1.5
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathAngleArc {
                        centerX: 6
                        centerY: 6
                        radiusX: 5.25
                        radiusY: 5.25
                        startAngle: -90
                        sweepAngle: 360 * mark.look.fraction
                    }
                }
            }
            Symbol {
                objectName: "symbol"
                name: mark.look.symbol
                color: mark.colour
                x: mark.look.ring ? 5 : 2
                y: x
                width: mark.look.ring ? 6 : 12
                height: width
                Accessible.ignored: true
            }
        }
    }
}
