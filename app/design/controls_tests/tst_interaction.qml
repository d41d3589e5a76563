import QtQuick
import QtTest
import Pelk.Design

Item {
    id: stage
    width: 400
    height: 300

    Component { id: glyphMaker; GlyphButton { contentItem: Text { text: "+" } } }
    Component { id: keyMaker; KeyButton { text: "Key" } }
    Component { id: rowMaker; RowButton { width: 120; height: 32; contentItem: Text { text: "Row" } } }
    Component { id: pressMaker; Pressable { width: 100; height: 40 } }
    Component { id: settleInMaker; SettleIn { Rectangle { width: 10; height: 10 } } }
    Component { id: settleMaker; Settle { Rectangle { width: 10; height: 10 } } }

    TestCase {
        name: "Interaction"
        when: windowShown

        function make(component, props) {
            const item = createTemporaryObject(component, stage, props)
            verify(item)
            return item
        }
        function near(a, b) { return Math.abs(a - b) < 1 / 255 }
        function ringOpacity(item) { return findChild(item, "ring").children[0].opacity }

        function test_glyph() {
            const g = make(glyphMaker, {})
            compare(g.width, 28)
            compare(g.height, 28)
            g.Environment.appearance = Environment.Light
            const p = g.Environment.palette
            verify(near(g.glyphColour.r, p.ink2.r))
            g.filled = true
            verify(near(g.glyphColour.r, p.ink.r))
            g.tint = "red"
            compare(g.glyphColour, Qt.color("red"))
            g.enabled = false
            verify(near(g.glyphColour.r, p.ink4.r))   // the tint is not used when disabled
            compare(g.opacity, 1)
            g.Environment.interactionShown = Environment.Focused
            compare(ringOpacity(g), 1)                // a disabled glyph still shows its ring
            compare(findChild(g, "ring").children[0].radius, 14 + 4)
        }

        function test_row_data() {
            return [
                { tag: "hovers off, shown hover", hovers: false, lit: false, shown: Environment.Hover, lightsUp: true },
                { tag: "hovers off, lit", hovers: false, lit: true, shown: Environment.NoInteraction, lightsUp: true },
                { tag: "hovers off, plain", hovers: false, lit: false, shown: Environment.NoInteraction, lightsUp: false },
            ]
        }
        function test_row(data) {
            const r = make(rowMaker, { hovers: data.hovers, lit: data.lit })
            r.Environment.reduceMotion = true
            r.Environment.interactionShown = data.shown
            compare(r.hoverLook, data.lightsUp)
            compare(findChild(r, "wash").color === r.Environment.palette.stateHover, data.lightsUp)
            compare(r.contentItem.Environment.rowChrome, true)
        }

        function test_rowRing() {
            const forced = make(rowMaker, { ring: true })
            compare(ringOpacity(forced), 1)
            const hidden = make(rowMaker, { ring: false })
            hidden.forceActiveFocus(Qt.TabFocusReason)
            compare(ringOpacity(hidden), 0)
            hidden.Environment.interactionShown = Environment.Focused
            compare(ringOpacity(hidden), 1)
            const follows = make(rowMaker, {})
            compare(ringOpacity(follows), 0)
            follows.forceActiveFocus(Qt.TabFocusReason)
            compare(ringOpacity(follows), 1)
            follows.enabled = false
            compare(follows.opacity, 0.6)
        }

        function test_rowWithoutFills() {
            const r = make(rowMaker, { fills: false })
            r.Environment.appearance = Environment.Dark
            r.Environment.interactionShown = Environment.Hover
            tryCompare(r, "brightness", 0.06)
            compare(findChild(r, "wash").visible, false)
            r.Environment.interactionShown = Environment.Pressed
            tryCompare(r, "brightness", 0)
            tryCompare(r, "scale", 0.98)
        }

        // The brightness each control receives, and where it is drawn: a layer with the brightness
        // effect on the drawn parts while it is not 0, none at rest.
        function test_brightness_data() {
            const H = Environment.Hover, P = Environment.Pressed, N = Environment.NoInteraction
            return [
                { tag: "key hover dark", maker: keyMaker, props: {}, dark: true, shown: H, value: 0.06 },
                { tag: "key hover light", maker: keyMaker, props: {}, dark: false, shown: H, value: -0.03 },
                { tag: "key pressed", maker: keyMaker, props: {}, dark: true, shown: P, value: 0 },
                { tag: "key prominent hover", maker: keyMaker, props: { prominent: true }, dark: true, shown: H, value: 0 },
                { tag: "key disabled hover", maker: keyMaker, props: { enabled: false }, dark: true, shown: H, value: 0 },
                { tag: "key at rest", maker: keyMaker, props: {}, dark: true, shown: N, value: 0 },
                { tag: "glyph filled hover dark", maker: glyphMaker, props: { filled: true }, dark: true, shown: H, value: 0.12 },
                { tag: "glyph filled hover light", maker: glyphMaker, props: { filled: true }, dark: false, shown: H, value: -0.05 },
                { tag: "glyph filled pressed", maker: glyphMaker, props: { filled: true }, dark: true, shown: P, value: 0 },
                { tag: "glyph unfilled hover", maker: glyphMaker, props: {}, dark: true, shown: H, value: 0 },
                { tag: "bare row hover dark", maker: rowMaker, props: { fills: false }, dark: true, shown: H, value: 0.06 },
                { tag: "bare row hover light", maker: rowMaker, props: { fills: false }, dark: false, shown: H, value: 0.04 },
                { tag: "bare row pressed", maker: rowMaker, props: { fills: false }, dark: true, shown: P, value: 0 },
                { tag: "filled row hover", maker: rowMaker, props: {}, dark: true, shown: H, value: 0 },
                { tag: "bare item hover dark", maker: pressMaker, props: { fills: false }, dark: true, shown: H, value: 0.06 },
                { tag: "bare item hover light", maker: pressMaker, props: { fills: false }, dark: false, shown: H, value: 0.04 },
                { tag: "bare item pressed", maker: pressMaker, props: { fills: false }, dark: false, shown: P, value: 0 },
                { tag: "filled item hover", maker: pressMaker, props: {}, dark: false, shown: H, value: 0 },
            ]
        }
        function test_brightness(data) {
            const item = make(data.maker, data.props)
            item.Environment.reduceMotion = true   // the value arrives at once
            item.Environment.appearance = data.dark ? Environment.Dark : Environment.Light
            item.Environment.interactionShown = data.shown
            verify(Math.abs(item.brightness - data.value) < 1e-9, String(item.brightness))
            const drawn = data.maker === pressMaker ? [findChild(item, "body")]
                        : data.maker === rowMaker ? [item.contentItem]
                        : [item.background, item.contentItem]
            for (const part of drawn) compare(part.layer.enabled, data.value !== 0)
        }

        // Hover and press move along their curves: the look has not arrived when it changes, and
        // arrives within the animation; with reduce motion it is there at once.
        function test_looksAnimate() {
            const key = make(keyMaker, { prominent: true })
            key.Environment.appearance = Environment.Dark
            const base = findChild(key, "base")
            const accent = key.Environment.palette.accent
            tryCompare(base, "color", accent)
            key.Environment.interactionShown = Environment.Hover
            verify(base.color !== key.Environment.palette.accentHover)
            tryCompare(base, "color", key.Environment.palette.accentHover)
            const plain = make(keyMaker, {})
            plain.Environment.appearance = Environment.Dark
            plain.Environment.interactionShown = Environment.Hover
            verify(plain.brightness < 0.03, String(plain.brightness))   // on its way, not there
            tryCompare(plain, "brightness", 0.06)
            plain.Environment.interactionShown = Environment.Pressed
            verify(findChild(plain, "well").opacity < 1)
            tryCompare(findChild(plain, "well"), "opacity", 1)
            tryCompare(plain, "brightness", 0)
            plain.Environment.reduceMotion = true
            plain.Environment.interactionShown = Environment.NoInteraction
            compare(findChild(plain, "well").opacity, 0)
            compare(plain.brightness, 0)
        }

        // Clicks by an injected clock: select, open within the interval (equal counts), select.
        function test_clickTiming() {
            let t = 1000
            const calls = []
            const item = make(pressMaker, { now: function() { return t }, doubleClickInterval: 500 })
            item.select.connect(function() { calls.push("select") })
            item.open.connect(function() { calls.push("open") })
            item.click()
            t += 500
            item.click()
            t += 10
            item.click()
            compare(calls, ["select", "open", "select"])
            t += 501
            item.click()
            compare(calls, ["select", "open", "select", "select"])
        }

        function test_pressFollowsTheButton() {
            const item = make(pressMaker, { x: 50, y: 50 })
            mouseMove(item, 20, 20)
            mousePress(item, 20, 20)
            compare(item.pressing, true)
            // Events carry whole points: 3 in both directions is the nearest to 4 that keeps it.
            mouseMove(item, 23, 23, -1, Qt.LeftButton)
            compare(item.pressing, true)
            mouseMove(item, 24, 20, -1, Qt.LeftButton)
            compare(item.pressing, false)    // 4 away ends it while the button is down
            mouseRelease(item, 24, 20)
            mousePress(item, 20, 20, Qt.LeftButton, Qt.ControlModifier)
            compare(item.pressing, false)    // a Control-click starts no press
            mouseRelease(item, 20, 20, Qt.LeftButton, Qt.ControlModifier)
            mousePress(item, 20, 20)
            mouseMove(item, 150, 20, -1, Qt.LeftButton)
            compare(item.pressing, false)
            mouseRelease(item, 150, 20)
        }

        function test_keysAndLooks() {
            const calls = []
            const item = make(pressMaker, { selected: true, fills: false })
            item.select.connect(function() { calls.push("select") })
            item.open.connect(function() { calls.push("open") })
            item.forceActiveFocus()
            compare(ringOpacity(item), 1)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Space)
            compare(calls, ["open", "select"])
            compare(findChild(item, "selection").visible, false)  // without fills no selection is drawn
            item.Environment.interactionShown = Environment.Pressed
            compare(item.pressLook, true)
            compare(calls, ["open", "select"])                     // a shown press calls nothing
            item.Environment.reduceMotion = true
            compare(item.scale, 1)
        }

        function test_settleInDelays_data() {
            return [
                { tag: "first", index: 0, perRow: true, lead: 0, delay: 0 },
                { tag: "fourth", index: 3, perRow: true, lead: 0, delay: 0.12 },
                { tag: "capped", index: 40, perRow: true, lead: 0, delay: 0.24 },
                { tag: "pairs 4", index: 4, perRow: false, lead: 0, delay: 0.08 },
                { tag: "pairs 5", index: 5, perRow: false, lead: 0, delay: 0.08 },
                { tag: "lead", index: 2, perRow: true, lead: 0.3, delay: 0.38 },
            ]
        }
        function test_settleInDelays(data) {
            const row = make(settleInMaker, { index: data.index, perRow: data.perRow, lead: data.lead })
            verify(Math.abs(row.delay - data.delay) < 1e-12)
            tryCompare(row, "shown", true)
        }

        // A picture switches the appearance live between its ways and is grabbed at the next frame:
        // a control whose colours faded there was drawn in the old appearance's colours (light keys
        // in dark pictures). With views kept still, the new look is there at once; otherwise it fades.
        function test_anAppearanceSwitchShowsAtOnceWhenStill_data() {
            return [
                { tag: "key", maker: keyMaker, child: "base", props: {}, shown: Environment.NoInteraction,
                  look: function(p, dark) { return dark ? p.quietFillStrong : p.surface } },
                { tag: "glyph", maker: glyphMaker, child: "wash", props: {}, shown: Environment.Pressed,
                  look: function(p) { return p.statePressed } },
                { tag: "row", maker: rowMaker, child: "wash", props: { fills: true }, shown: Environment.Hover,
                  look: function(p) { return p.stateHover } },
                { tag: "pressable", maker: pressMaker, child: "wash", props: { fills: true }, shown: Environment.Pressed,
                  look: function(p) { return p.statePressed } },
            ]
        }
        function test_anAppearanceSwitchShowsAtOnceWhenStill(data) {
            const sameColour = function(a, b) {
                return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a)
            }
            for (const still of [true, false]) {
                const item = make(data.maker, data.props)
                item.Environment.motionStill = still
                item.Environment.interactionShown = data.shown
                item.Environment.appearance = Environment.Light
                const drawn = findChild(item, data.child)
                tryVerify(function() { return sameColour(drawn.color, data.look(item.Environment.palette, false)) }, 2000,
                          "the light look")
                item.Environment.appearance = Environment.Dark
                const dark = data.look(item.Environment.palette, true)
                compare(sameColour(drawn.color, dark), still, still ? "at once when still" : "fading otherwise")
                tryVerify(function() { return sameColour(drawn.color, dark) }, 2000, "the dark look")
            }
        }

        function test_settleInShowsAtOnceWhenStill() {
            stage.Environment.motionStill = true
            const row = make(settleInMaker, { index: 3 })
            compare(row.drawnFull, true)
            compare(row.shown, false)
            compare(row.children[0].opacity, 1)
            stage.Environment.motionStill = undefined
        }

        function test_settle() {
            const s = make(settleMaker, { value: 1, done: function(a, b) { return b > a } })
            compare(s.beat, 0)
            s.value = 0
            compare(s.beat, 0)   // rejected: stays at rest
            s.value = 5
            compare(s.beat, 1)
            compare(s.phase, 1)  // jumps to the dip at once, then settles back
            tryCompare(s, "phase", 0)
            s.Environment.settleShown = Environment.Start
            compare(s.children[0].scale, 0.9)
            compare(s.children[0].opacity, 0.5)
            s.Environment.reduceMotion = true
            compare(s.children[0].scale, 1)
            s.Environment.settleShown = Environment.Rest
            compare(s.children[0].opacity, 1)
        }

        function test_settleOnAppear() {
            compare(make(settleMaker, { value: 1, onAppear: true }).beat, 1)
            stage.Environment.motionStill = true
            const still = make(settleMaker, { value: 1, onAppear: true })
            compare(still.beat, 0)
            still.value = 2
            compare(still.beat, 1)   // an accepted change pulses even when still
            stage.Environment.motionStill = undefined
        }
    }
}
