import QtQuick
import QtTest
import Pelk.Design

// A tooltip ends with its host's hover and without it: the pointer away from the host or out of
// the window, a press, Escape (which still reaches the focused item), the host hidden or faded out.
// `stuck` stands for a hover that never ends, as hover does when the pointer leaves too fast or a
// layer opens over the host.
Item {
    id: stage
    width: 400
    height: 300

    Component {
        id: hostMaker
        Item {
            id: host
            property bool stuck: false
            property int escapes: 0
            readonly property alias tip: tip
            x: 50
            y: 50
            width: 100
            height: 40
            focus: true
            Keys.onEscapePressed: escapes++
            HoverHandler { id: hover }
            HelpTip { id: tip; text: "Help"; delay: 0; shown: host.stuck || hover.hovered }
        }
    }

    // A modal layer over the whole stage, as a question or a sheet is over the window; `inner`
    // stands for a button of its own, with its own tip.
    Rectangle {
        id: modal
        anchors.fill: parent
        z: 10
        visible: cover.active
        color: "#80000000"
        TipCover { id: cover; cover: modal }
        Item {
            id: inner
            x: 250
            y: 200
            width: 100
            height: 40
            HoverHandler { id: innerHover }
            HelpTip { id: innerTip; text: "Inner"; delay: 0; shown: innerHover.hovered }
        }
    }
    // A second layer raised over the first, covering only its lower half.
    Rectangle {
        id: question
        x: 0
        y: 150
        width: 400
        height: 150
        z: 20
        visible: questionCover.active
        TipCover { id: questionCover; cover: question }
    }

    TestCase {
        name: "HelpTip"
        when: windowShown

        function init() { mouseMove(stage, 390, 290) }

        function makeShown(stuck) {
            const host = createTemporaryObject(hostMaker, stage, { stuck: stuck })
            verify(host)
            host.forceActiveFocus()
            mouseMove(host, 50, 20)
            tryVerify(() => host.tip.opened, 5000, "the tip shows under the pointer")
            return host
        }

        function test_a_tip_ends_data() {
            return [
                { tag: "pointer leaves", stuck: false, act: (host, t) => t.mouseMove(stage, 300, 250) },
                { tag: "pointer leaves, hover stuck", stuck: true, act: (host, t) => t.mouseMove(stage, 300, 250) },
                { tag: "onto its own plate, hover stuck", stuck: true,
                  act: (host, t) => t.mouseMove(host, 50, host.height + 8) },
                { tag: "out of the window, hover stuck", stuck: true, act: (host, t) => t.mouseMove(stage, -5, -5) },
                { tag: "escape", stuck: true, act: (host, t) => t.keyClick(Qt.Key_Escape) },
                { tag: "press", stuck: true, act: (host, t) => t.mousePress(host, 50, 20) },
                { tag: "wheel", stuck: true, act: (host, t) => t.mouseWheel(host, 50, 20, 0, -120) },
                { tag: "host hidden", stuck: true, act: (host, t) => { host.visible = false } },
                { tag: "host faded out with its parent", stuck: true, act: (host, t) => { stage.opacity = 0 } },
                { tag: "a modal layer raised over it, hover stuck", stuck: true, act: (host, t) => { cover.active = true } },
            ]
        }
        function test_a_tip_ends(data) {
            const host = makeShown(data.stuck)
            data.act(host, this)
            tryVerify(() => !host.tip.visible && !host.tip.opened, 5000)
            mouseRelease(host, 50, 20)
            stage.opacity = 1
            cover.active = false
        }

        // A modal layer's own tips show over it, and a layer raised over it ends them in turn;
        // a layer not over the host leaves its tip alone.
        function test_a_layers_own_tips_stay_until_a_layer_covers_them() {
            cover.active = true
            mouseMove(inner, 50, 20)
            tryVerify(() => innerTip.opened, 5000, "the layer's own tip shows")
            questionCover.active = true
            tryVerify(() => !innerTip.visible, 5000, "the question raised over it ends it")
            questionCover.active = false
            cover.active = false
            mouseMove(stage, 390, 290)

            const host = makeShown(true)
            questionCover.active = true
            waitForRendering(stage)
            verify(host.tip.visible, "a layer beside the host leaves its tip")
            questionCover.active = false
        }

        function test_escape_still_reaches_the_focused_item() {
            const host = makeShown(true)
            keyClick(Qt.Key_Escape)
            compare(host.escapes, 1)
            verify(!host.tip.visible)
        }

        // A press ends the tip while the pointer stays; leaving and coming back shows it again.
        function test_a_pressed_tip_returns_once_the_pointer_has_left() {
            const host = makeShown(true)
            mouseClick(host, 50, 20)
            verify(!host.tip.visible)
            mouseMove(host, 60, 20)
            verify(!host.tip.visible)
            mouseMove(stage, 300, 250)
            mouseMove(host, 50, 20)
            tryVerify(() => host.tip.opened, 5000)
        }
    }
}
