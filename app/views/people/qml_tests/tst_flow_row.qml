import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.People

// The flow row by geometry: children at their implicit sizes in rows 4 apart, an exact fit kept on
// its row and one point less wrapping the third, one row without a width, a row each at width 0,
// an over-wide child alone on its row, rows as tall as their tallest child, hidden children taking
// no room, and a child growing moving its neighbours.
TestCase {
    name: "FlowRow"
    width: 400
    height: 400
    visible: true
    when: windowShown

    Component {
        id: flowOf
        FlowRow {
            spacing: 4
            property alias kids: repeater.model
            Repeater {
                id: repeater
                Rectangle {
                    required property var modelData
                    implicitWidth: modelData[0]
                    implicitHeight: modelData[1]
                    visible: modelData.length < 3
                }
            }
        }
    }

    function frames(flow) {
        var out = []
        for (var i = 0; i < flow.children.length; ++i) {
            var c = flow.children[i]
            if (c.visible && c.toString().indexOf("Repeater") < 0) out.push([c.x, c.y, c.width, c.height])
        }
        return out
    }

    function test_arrangement_data() {
        var three = [[40, 20], [40, 20], [40, 20]]
        return [
            { tag: "128 fits", kids: three, width: 128, frames: [[0, 0, 40, 20], [44, 0, 40, 20], [88, 0, 40, 20]], size: [128, 20] },
            { tag: "127 wraps", kids: three, width: 127, frames: [[0, 0, 40, 20], [44, 0, 40, 20], [0, 24, 40, 20]], size: [127, 44] },
            { tag: "no width", kids: three, width: undefined, frames: [[0, 0, 40, 20], [44, 0, 40, 20], [88, 0, 40, 20]], size: [128, 20] },
            { tag: "width 0", kids: three, width: 0, frames: [[0, 0, 40, 20], [0, 24, 40, 20], [0, 48, 40, 20]], size: [0, 68] },
            { tag: "over-wide", kids: [[30, 10], [200, 10], [30, 10]], width: 100,
              frames: [[0, 0, 30, 10], [0, 14, 200, 10], [0, 28, 30, 10]], size: [100, 38] },
            { tag: "rows 20 and 30", kids: [[40, 20], [40, 30], [40, 20]], width: 90,
              frames: [[0, 0, 40, 20], [44, 0, 40, 30], [0, 34, 40, 20]], size: [90, 54] },
            { tag: "a hidden child", kids: [[40, 20], [999, 99, "hidden"], [40, 20]], width: 128,
              frames: [[0, 0, 40, 20], [44, 0, 40, 20]], size: [128, 20] },
            { tag: "no children", kids: [], width: undefined, frames: [], size: [0, 0] },
        ]
    }

    function test_arrangement(data) {
        var flow = data.width === undefined ? createTemporaryObject(flowOf, this, { kids: data.kids })
                                            : createTemporaryObject(flowOf, this, { kids: data.kids, width: data.width })
        verify(flow)
        // The layout runs in the polish before the frame is drawn.
        waitForRendering(Frame.asked(flow))
        compare(frames(flow), data.frames)
        compare([flow.width, flow.implicitHeight], data.size)
    }

    function test_aChildGrowingMovesTheRest() {
        var flow = createTemporaryObject(flowOf, this, { kids: [[40, 20], [40, 20], [40, 20]], width: 128 })
        waitForRendering(Frame.asked(flow))
        compare(frames(flow)[2], [88, 0, 40, 20])
        flow.children[0].implicitWidth = 41
        tryCompare(flow.children[2], "y", 24)
        compare(flow.children[2].x, 0)
        compare(flow.implicitHeight, 44)
    }
}
