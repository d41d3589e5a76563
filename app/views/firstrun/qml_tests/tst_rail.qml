import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.FirstRun
import "recorder.js" as R

// The step rail: each segment's width and strength by its place against the marked step, the
// tooltip and the one label assistive tools read, a step the rail does not list, and no rail at
// all without a marked step.
Item {
    id: stage
    // Geometry at rest: the room's entrance would otherwise still be moving the card.
    Environment.motionStill: true
    width: 800
    height: 700

    Component { id: rail; FRRail {} }
    Component {
        id: room
        FirstRunRoom {
            width: stage.width
            height: stage.height
            card: Component { Item { implicitHeight: 100 } }
        }
    }

    TestCase {
        name: "FirstRunRail"
        when: windowShown

        function test_segments_data() {
            const joining = ["signIn", "approval", "storage"]
            const founding = ["signIn", "setUp", "storage"]
            return [
                { tag: "approval on the joining rail", steps: joining, at: "approval",
                  widths: [6, 16, 6], opacities: [0.5, 0.9, 0.2],
                  tip: "Approval, step 2 of 3", label: "Step 2 of 3, Approval" },
                { tag: "sign in first", steps: joining, at: "signIn",
                  widths: [16, 6, 6], opacities: [0.9, 0.2, 0.2],
                  tip: "Sign in, step 1 of 3", label: "Step 1 of 3, Sign in" },
                { tag: "set up on the founding rail", steps: founding, at: "setUp",
                  widths: [6, 16, 6], opacities: [0.5, 0.9, 0.2],
                  tip: "Set up, step 2 of 3", label: "Step 2 of 3, Set up" },
                { tag: "approval off the founding rail", steps: founding, at: "approval",
                  widths: [6, 6, 6], opacities: [0.5, 0.5, 0.5],
                  tip: "Approval, step 3 of 3", label: "Step 3 of 3, Approval" },
                { tag: "storage last", steps: founding, at: "storage",
                  widths: [6, 6, 16], opacities: [0.5, 0.5, 0.9],
                  tip: "Storage, step 3 of 3", label: "Step 3 of 3, Storage" },
            ]
        }
        function test_segments(data) {
            const r = createTemporaryObject(rail, stage, { steps: data.steps, at: data.at })
            waitForRendering(Frame.asked(r))
            for (let i = 0; i < data.steps.length; ++i) {
                const s = R.byObjectName(r, "segment" + i)
                compare(s.width, data.widths[i], "segment " + i)
                compare(s.height, 6)
                fuzzyCompare(s.opacity, data.opacities[i], 0.001)
                if (i > 0) {
                    const before = R.byObjectName(r, "segment" + (i - 1))
                    compare(s.x - (before.x + before.width), 8)
                }
            }
            compare(r.tooltip, data.tip)
            compare(r.Accessible.name, data.label)
        }

        function test_noRailWithoutAStep() {
            const r = createTemporaryObject(room, stage, { steps: ["signIn", "approval", "storage"], at: "" })
            waitForRendering(Frame.asked(r))
            verify(!R.byObjectName(r, "railIsland").visible)
            const column = R.byObjectName(r, "cardColumn")
            compare(column.height, 100)
        }
    }
}
