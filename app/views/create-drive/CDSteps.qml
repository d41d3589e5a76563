import QtQuick
import Pelk.Design

// The step rail: a bar per step (2 tall, 4 apart; done at 40 % ink, the current one at 90 %, the
// ones ahead in the strong quiet fill) over a button per step, its title semibold and in ink for
// the current step, ink2 before it, ink3 after. `rail` is the journey's: step, title, label,
// reachable, bar. A button that may not be reached is switched off; `go` runs with its step.
Column {
    id: steps
    property var rail: []
    signal go(string step)
    spacing: 8

    readonly property var palette_: Environment.palette

    Row {
        width: steps.width
        spacing: 4
        Repeater {
            model: steps.rail
            Rectangle {
                objectName: "bar_" + modelData.step
                width: (steps.width - 12) / 4
                height: 2
                radius: 1
                color: modelData.bar === "done" ? Qt.alpha(steps.palette_.ink, 0.4)
                     : modelData.bar === "current" ? Qt.alpha(steps.palette_.ink, 0.9)
                     : steps.palette_.quietFillStrong
            }
        }
    }
    Row {
        width: steps.width
        Repeater {
            model: steps.rail
            RowButton {
                objectName: "step_" + modelData.step
                width: steps.width / 4
                height: 28
                radius: 8
                enabled: modelData.reachable
                Accessible.name: modelData.label
                Accessible.selected: modelData.bar === "current"
                onClicked: steps.go(modelData.step)
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: modelData.title
                    font.family: Tokens.textStyle("callout").family
                    font.pixelSize: Tokens.textStyle("callout").pixelSize
                    font.weight: modelData.bar === "current" ? Font.DemiBold : Font.Normal
                    color: modelData.bar === "current" ? steps.palette_.ink
                         : modelData.bar === "done" ? steps.palette_.ink2 : steps.palette_.ink3
                }
            }
        }
    }
}
