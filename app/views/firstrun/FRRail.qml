import QtQuick
import Pelk.Design
import Pelk.FirstRun

// The step rail under the card: one light-ink capsule 6 tall per step, 8 apart, the marked step
// 16 wide at 0.9, done steps 6 wide at 0.5, those ahead at 0.2. A marked step the rail does not
// list leaves every step done and counts as the last. Its tooltip reads "Approval, step 2 of 3";
// assistive tools read it as one element, "Step 2 of 3, Approval".
Item {
    id: rail
    property var steps: []
    property string at
    readonly property var counts: FirstRunValues.rail(steps, at)
    readonly property string tooltip: counts.tooltip

    implicitWidth: row.implicitWidth
    implicitHeight: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: counts.label

    Row {
        id: row
        spacing: 8
        Repeater {
            model: rail.steps.length
            Rectangle {
                objectName: "segment" + index
                required property int index
                height: 6
                width: index === rail.counts.current ? 16 : 6
                radius: 3
                color: rail.Environment.palette.driveChalk
                opacity: index === rail.counts.current ? 0.9 : index < rail.counts.current ? 0.5 : 0.2
                Accessible.ignored: true
            }
        }
    }
    HoverHandler { id: over }
    HelpTip {
        objectName: "tip"
        text: rail.tooltip
        shown: over.hovered
    }
}
