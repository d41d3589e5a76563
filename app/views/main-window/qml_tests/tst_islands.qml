import QtQuick
import QtTest
import Pelk.Design
import Pelk.MainWindow

// An island stepping aside: its opacity follows how far it is shown, the rest of the way blurs it
// by up to 6 and moves it up to 12 towards its edge, and it takes the pointer only above half;
// under reduce motion only the opacity follows. An island arriving under reduce motion or the
// still flag is settled from its first frame.
Item {
    id: root
    width: 400
    height: 300

    Component {
        id: asideOf
        Item {
            id: stage
            anchors.fill: parent
            property alias aside: aside
            property int below: 0
            property int inside: 0
            MouseArea { anchors.fill: parent; onClicked: stage.below++ }
            IslandAside {
                id: aside
                x: 100
                y: 100
                width: 120
                height: 80
                MouseArea { onClicked: stage.inside++ }
            }
        }
    }
    Component {
        id: arrivingOf
        IslandIn {
            width: 100
            height: 60
            Rectangle { objectName: "island"; color: "red" }
        }
    }

    TestCase {
        name: "Islands"
        when: windowShown

        function stage(props, reduceMotion) {
            const s = createTemporaryObject(asideOf, root)
            verify(s)
            s.Environment.reduceMotion = reduceMotion
            for (const k in props) s.aside[k] = props[k]
            return s
        }
        function body(aside) { return findChild(aside, "body") }

        function test_the_retreat_by_how_far_it_is_shown_data() {
            return [
                { tag: "hidden, towards the top", shown: 0, edge: Qt.TopEdge, dx: 0, dy: -12, blur: 6, hits: false },
                { tag: "hidden, towards the leading edge", shown: 0, edge: Qt.LeftEdge, dx: -12, dy: 0, blur: 6, hits: false },
                { tag: "half, towards the bottom", shown: 0.5, edge: Qt.BottomEdge, dx: 0, dy: 6, blur: 3, hits: false },
                { tag: "just past half, towards the trailing edge", shown: 0.51, edge: Qt.RightEdge, dx: 0.49 * 12, dy: 0,
                  blur: 0.49 * 6, hits: true },
                { tag: "fully shown", shown: 1, edge: Qt.LeftEdge, dx: 0, dy: 0, blur: 0, hits: true },
            ]
        }
        function test_the_retreat_by_how_far_it_is_shown(data) {
            const s = stage({ shown: data.shown, edge: data.edge }, false)
            const b = body(s.aside)
            fuzzyCompare(b.opacity, data.shown, 1e-9)
            fuzzyCompare(b.x, data.dx, 1e-9)
            fuzzyCompare(b.y, data.dy, 1e-9)
            fuzzyCompare(s.aside.blur, data.blur, 1e-9)
            compare(b.layer.enabled, data.blur > 0)
            if (data.blur > 0) fuzzyCompare(findChild(s.aside, "blur").radius, data.blur, 1e-9)
            // A click in the middle of where the island stands lands in it or passes to what lies under.
            mouseClick(s, 160, 140)
            compare(s.inside, data.hits ? 1 : 0)
            compare(s.below, data.hits ? 0 : 1)
        }

        function test_reduce_motion_keeps_only_the_fade_data() {
            return [
                { tag: "hidden", shown: 0 },
                { tag: "half", shown: 0.5 },
                { tag: "mostly shown", shown: 0.8 },
            ]
        }
        function test_reduce_motion_keeps_only_the_fade(data) {
            for (const edge of [Qt.TopEdge, Qt.LeftEdge, Qt.BottomEdge, Qt.RightEdge]) {
                const s = stage({ shown: data.shown, edge: edge }, true)
                const b = body(s.aside)
                compare(b.x, 0)
                compare(b.y, 0)
                compare(s.aside.blur, 0)
                verify(!b.layer.enabled)
                fuzzyCompare(b.opacity, data.shown, 1e-9)
                compare(s.aside.takesHits, data.shown > 0.5)
            }
        }

        function test_the_island_fills_the_frame_it_is_given() {
            const s = stage({ shown: 1 }, false)
            const area = s.aside.island
            compare(area.width, 120)
            compare(area.height, 80)
            s.aside.width = 200
            compare(area.width, 200)
        }

        function test_an_arrival_without_motion_is_settled_at_once_data() {
            return [
                { tag: "reduce motion", reduceMotion: true, still: false },
                { tag: "the still flag", reduceMotion: false, still: true },
            ]
        }
        function test_an_arrival_without_motion_is_settled_at_once(data) {
            const host = createTemporaryQmlObject("import QtQuick; Item {}", root)
            host.Environment.reduceMotion = data.reduceMotion
            host.Environment.motionStill = data.still
            const island = createTemporaryObject(arrivingOf, host, { index: 2 })
            const b = findChild(island, "body")
            compare(b.opacity, 1)
            compare(b.y, 0)
            compare(b.scale, 1)
            // Allowed to move again later, a settled island stays where it is.
            host.Environment.reduceMotion = false
            host.Environment.motionStill = false
            compare(b.opacity, 1)
            compare(b.y, 0)
            compare(b.scale, 1)
        }
    }
}
