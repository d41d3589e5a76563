import QtQuick
import Pelk.Design
import Pelk.People

// Picked people's tags and a search field wrapping in a flow row with a spacing of 4, as the
// add-people composer lays them out, at three widths (the field moving onto a row of its own, and
// a long right-to-left name standing alone and overflowing at the narrowest), each width outlined.
// Draw at 560x420.
Rectangle {
    color: Environment.palette.bg
    Column {
        x: 20
        y: 20
        spacing: 24
        Repeater {
            model: [520, 300, 150]
            Item {
                required property int modelData
                width: modelData
                height: flow.height
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -1
                    color: "transparent"
                    border.color: Environment.palette.edgeStrong
                }
                FlowRow {
                    id: flow
                    width: parent.width
                    spacing: 4
                    Repeater {
                        model: ["Ana Lima", "Bo Lindqvist", "Gus Oyelaran", "\u0645\u0631\u064A\u0645 \u0627\u0644\u062D\u0633\u064A\u0646\u064A \u0639\u0628\u062F \u0627\u0644\u0644\u0647", "Cy"]
                        Tag { required property string modelData; text: modelData }
                    }
                    RoundedField {
                        width: 160
                        implicitWidth: 160
                        placeholderText: "Add someone\u2026"
                    }
                }
            }
        }
    }
}
