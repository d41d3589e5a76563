import QtQuick
import QtTest
import Pelk.Design
import Pelk.Settings

// The Press action assistive tools run on a button: a click when the button is enabled, nothing
// when it is not, for each kind of button (the settings' danger key among them).
Item {
    id: stage
    width: 400
    height: 300

    Component { id: keyMaker; KeyButton { text: "Sign in" } }
    Component { id: rowMaker; RowButton { width: 200; height: 40 } }
    Component { id: glyphMaker; GlyphButton {} }
    Component { id: dangerMaker; DangerKeyButton { text: "Retire this drive…" } }

    SignalSpy { id: clicks; signalName: "clicked" }

    TestCase {
        name: "PressAction"
        when: windowShown

        function test_press_data() {
            return [
                { tag: "key", maker: keyMaker, enabled: true, clicks: 1 },
                { tag: "disabled key", maker: keyMaker, enabled: false, clicks: 0 },
                { tag: "row", maker: rowMaker, enabled: true, clicks: 1 },
                { tag: "disabled row", maker: rowMaker, enabled: false, clicks: 0 },
                { tag: "glyph", maker: glyphMaker, enabled: true, clicks: 1 },
                { tag: "disabled glyph", maker: glyphMaker, enabled: false, clicks: 0 },
                { tag: "danger key", maker: dangerMaker, enabled: true, clicks: 1 },
                { tag: "disabled danger key", maker: dangerMaker, enabled: false, clicks: 0 },
            ]
        }
        function test_press(data) {
            const button = createTemporaryObject(data.maker, stage, { enabled: data.enabled })
            verify(button)
            clicks.clear()
            clicks.target = button
            button.Accessible.pressAction()
            compare(clicks.count, data.clicks)
        }
    }
}
