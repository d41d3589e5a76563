import QtQuick
import QtQuick.Layouts
import QtTest
import Pelk.Design

Item {
    id: stage
    width: 400
    height: 300

    Component {
        id: keyMaker
        KeyButton {}
    }
    Component {
        id: columnMaker
        ColumnLayout {
            width: 300
            KeyButton { objectName: "wideKey"; text: "Continue"; wide: true }
            KeyButton { objectName: "narrowKey"; text: "Continue" }
        }
    }

    TestCase {
        name: "KeyButton"
        when: windowShown

        function make(props) {
            const key = createTemporaryObject(keyMaker, stage, props)
            verify(key)
            return key
        }
        function near(a, b) { return Math.abs(a - b) < 1 / 255 }
        function sameColour(a, b) {
            return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a)
        }

        function test_width_data() {
            return [
                { tag: "short label", text: "OK" },
                { tag: "longer label", text: "Restore from version" },
                { tag: "single glyph", text: "x" },
                { tag: "empty", text: "" },
            ]
        }
        // As wide as the label plus 12 a side rounded up to a whole point (so the rim falls on
        // device pixels at 1x and 2x), never below 28 either way.
        function test_width(data) {
            const key = make({ text: data.text })
            const label = key.contentItem.implicitWidth
            compare(key.width, Math.max(28, Math.ceil(label + 24)))
            verify(key.width >= 28)
            verify(key.height >= 28)
        }

        // The small size: the caption's text, 8 a side, never below 24 either way; its label is
        // narrower than the regular key's for the same text.
        function test_smallKey_data() {
            return [
                { tag: "short label", text: "OK" },
                { tag: "longer label", text: "Decline request" },
                { tag: "empty", text: "" },
            ]
        }
        function test_smallKey(data) {
            const small = make({ text: data.text, small: true })
            const regular = make({ text: data.text })
            compare(small.font.pixelSize, Tokens.textStyle("caption").pixelSize)
            compare(small.width, Math.max(24, Math.ceil(small.contentItem.implicitWidth + 16)))
            compare(small.height, 24)
            verify(small.width <= regular.width)
            if (data.text.length > 2) verify(small.contentItem.implicitWidth < regular.contentItem.implicitWidth)
        }

        // A tint colours the label of a plain, enabled key only.
        function test_tint_data() {
            return [
                { tag: "plain", prominent: false, enabled: true, label: "signalDanger" },
                { tag: "disabled", prominent: false, enabled: false, label: "ink3" },
                { tag: "prominent", prominent: true, enabled: true, label: "accentInk" },
            ]
        }
        function test_tint(data) {
            const key = make({ text: "Sign in again", prominent: data.prominent, enabled: data.enabled })
            const p = key.Environment.palette
            key.tint = p.signalDanger
            verify(sameColour(key.contentItem.color, p[data.label]), data.label)
            key.tint = undefined
            if (!data.prominent && data.enabled) verify(sameColour(key.contentItem.color, p.ink))
        }

        function test_wideKeyFillsItsLayout() {
            const column = createTemporaryObject(columnMaker, stage)
            const wide = findChild(column, "wideKey")
            const narrow = findChild(column, "narrowKey")
            compare(wide.width, 300)
            // Layouts place on whole pixels.
            verify(Math.abs(narrow.width - (narrow.contentItem.implicitWidth + 24)) < 1)
            verify(narrow.width < 300)
        }

        // The ring covers 2 to 4 outside the edge and changes at once.
        function test_ringBandAndNoAnimation() {
            const key = make({ text: "Save", x: 50, y: 50 })
            const ring = findChild(key, "ring")
            const stroke = ring.children[0]
            const r = ring.mapToItem(key, 0, 0, ring.width, ring.height)
            compare(r.x, -4)
            compare(r.y, -4)
            compare(r.width, key.width + 8)
            compare(r.height, key.height + 8)
            compare(stroke.border.width, 2)
            compare(stroke.radius, 8 + 4)
            compare(stroke.opacity, 0)
            key.forceActiveFocus(Qt.TabFocusReason)
            compare(stroke.opacity, 1)  // no tick has passed
            key.focus = false
            compare(stroke.opacity, 0)
            verify(!ring.enabled)
        }

        function test_looks_data() {
            return [
                { tag: "rest", prominent: false, shown: Environment.NoInteraction, enabled: true,
                  base: "surface", well: false, sheen: 1 },
                { tag: "shown pressed", prominent: false, shown: Environment.Pressed, enabled: true,
                  base: "surface", well: true, sheen: 0 },
                { tag: "shown pressed, disabled", prominent: false, shown: Environment.Pressed, enabled: false,
                  base: "surface", well: false, sheen: 1 },
                { tag: "prominent", prominent: true, shown: Environment.NoInteraction, enabled: true,
                  base: "accent", well: false, sheen: 0 },
                { tag: "prominent hover", prominent: true, shown: Environment.Hover, enabled: true,
                  base: "accentHover", well: false, sheen: 0 },
                { tag: "prominent pressed", prominent: true, shown: Environment.Pressed, enabled: true,
                  base: "accentActive", well: false, sheen: 0 },
                { tag: "prominent disabled, hover shown", prominent: true, shown: Environment.Hover, enabled: false,
                  base: "accent", well: false, sheen: 0 },
            ]
        }
        function test_looks(data) {
            const key = make({ text: "Key", prominent: data.prominent, enabled: data.enabled })
            key.Environment.appearance = Environment.Light
            key.Environment.reduceMotion = true   // every change of look shows at once
            key.Environment.interactionShown = data.shown
            const p = key.Environment.palette
            verify(sameColour(findChild(key, "base").color, p[data.base]), data.base)
            compare(findChild(key, "well").opacity, data.well ? 1 : 0)
            compare(findChild(key, "sheen").opacity, data.sheen)
            compare(key.opacity, data.enabled ? 1 : 0.6)
            verify(sameColour(key.contentItem.color, data.prominent ? p.accentInk : data.enabled ? p.ink : p.ink3))
        }

        // Dark rim: ink at 16 %, 9 % while pressed; light rim: edgeStrong.
        function test_rim() {
            const key = make({ text: "Key" })
            key.Environment.appearance = Environment.Dark
            key.Environment.reduceMotion = true
            const rim = findChild(key, "rim")
            verify(near(rim.border.color.a, 0.16))
            verify(sameColour(findChild(key, "base").color, key.Environment.palette.quietFillStrong))
            key.Environment.interactionShown = Environment.Pressed
            verify(near(rim.border.color.a, 0.09))
            key.Environment.appearance = Environment.Light
            verify(sameColour(rim.border.color, key.Environment.palette.edgeStrong))
        }

        function test_disabledKeyShowsNoRingEvenFocused() {
            const key = make({ text: "Key", prominent: true, enabled: false })
            key.Environment.interactionShown = Environment.Focused
            compare(findChild(key, "ring").children[0].opacity, 0)
            key.enabled = true
            compare(findChild(key, "ring").children[0].opacity, 1)
        }

        function test_pressScaleAndReduceMotion() {
            const key = make({ text: "Key" })
            key.Environment.reduceMotion = true
            key.Environment.interactionShown = Environment.Pressed
            compare(key.scale, 1)
            key.Environment.reduceMotion = false
            tryCompare(key, "scale", 0.98)
        }

        // Each arrival of keyboard focus reports true to the island; leaving reports nothing.
        function test_islandFocusReport() {
            const reports = []
            const key = make({ text: "Key" })
            key.Environment.islandFocus = function(on) { reports.push(on) }
            key.forceActiveFocus(Qt.TabFocusReason)
            compare(reports, [true])
            key.focus = false
            compare(reports, [true])
            key.forceActiveFocus(Qt.TabFocusReason)
            compare(reports, [true, true])
        }
    }
}
