import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.FirstRun
import "recorder.js" as R

// The building blocks' and the room's geometry from their numbers: the card's paddings, the key
// area's width and gaps, the field, the code's cells and groups, the hero's frames, the drag strip,
// the card column, the rail and the card's width.
Item {
    id: stage
    // Geometry at rest: the room's entrance would otherwise still be moving the card.
    Environment.motionStill: true
    width: 800
    height: 700
    property real cardHeight: 200

    Component {
        id: card
        FRCard {
            width: 400
            FRHeading { title: "Title"; lead: "Lead" }
            keys: FRKeys {
                FRKey { objectName: "primaryKey"; text: "Go" }
                quiet: [FRQuiet { objectName: "q1"; title: "One" }, FRQuiet { objectName: "q2"; title: "Two" }]
            }
        }
    }
    Component {
        id: field
        FRField { width: 300; label: "Business name" }
    }
    Component {
        id: code
        FRCode {}
    }
    Component {
        id: hero
        FRHero {}
    }
    Component {
        id: room
        FirstRunRoom {
            width: stage.width
            height: stage.height
            card: Component { Rectangle { implicitHeight: stage.cardHeight; color: "transparent" } }
        }
    }

    TestCase {
        name: "FirstRunBlocks"
        when: windowShown

        function test_cardPadding_data() {
            return [
                { tag: "without Back", props: {}, top: 32, back: false },
                { tag: "with Back", props: { back: function() {} }, top: 60, back: true },
                { tag: "with Back switched off", props: { back: function() {}, backOff: true }, top: 60, back: true },
            ]
        }
        function test_cardPadding(data) {
            const c = createTemporaryObject(card, stage, data.props)
            const column = R.byObjectName(c, "column")
            compare(column.x, 32)
            compare(column.y, data.top)
            compare(column.width, 400 - 64)
            compare(c.implicitHeight, data.top + column.implicitHeight + 24)
            const back = R.byObjectName(c, "back")
            compare(back.visible, data.back)
            if (data.back) {
                compare(back.x, 12)
                compare(back.y, 12)
                compare(back.enabled, !data.props.backOff)
                compare(back.Accessible.name, "Back")
            }
        }

        function test_keysAndFootnoteWidths_data() {
            return [{ tag: "narrow card", width: 300, keys: 236 }, { tag: "wide card", width: 512, keys: 336 }]
        }
        function test_keysAndFootnoteWidths(data) {
            const c = createTemporaryObject(card, stage, { width: data.width, footnote: "A footnote long enough to wrap over more than a single line of the card, never cut short." })
            waitForRendering(Frame.asked(c))
            const primary = R.byObjectName(c, "primaryKey")
            compare(primary.width, data.keys)
            const foot = R.byObjectName(c, "footnote")
            compare(foot.width, data.keys)
            verify(foot.lineCount > 1)
            compare(foot.truncated, false)
            const quietRow = R.byObjectName(c, "quiet")
            const p = primary.mapToItem(c, 0, 0)
            const q = quietRow.mapToItem(c, 0, 0)
            compare(q.y - (p.y + primary.height), 8)
            const one = R.byObjectName(c, "q1"), two = R.byObjectName(c, "q2")
            compare(two.x - (one.x + one.width), 4)
            verify(one.height >= 28)
            // Centred under the key.
            fuzzyCompare(q.x + quietRow.width / 2, p.x + primary.width / 2, 0.5)
        }

        function test_field_data() {
            return [
                { tag: "enabled with the ring forced", enabled: true, shown: true, opacity: 1, ring: 1 },
                { tag: "disabled", enabled: false, shown: false, opacity: 0.6, ring: 0 },
                { tag: "disabled with the ring forced", enabled: false, shown: true, opacity: 0.6, ring: 0 },
            ]
        }
        function test_field(data) {
            const f = createTemporaryObject(field, stage, { enabled: data.enabled, shown: data.shown })
            f.forceActiveFocus()
            compare(f.height, 32)
            compare(f.leftPadding, 12)
            compare(f.rightPadding, 12)
            fuzzyCompare(f.opacity, data.opacity, 0.001)
            compare(R.byObjectName(f, "stroke").opacity, data.ring)
            const placeholder = R.byObjectName(f, "placeholder")
            verify(placeholder.visible, "the empty field draws its label")
            compare(placeholder.text, "Business name")
            compare(f.Accessible.name, "Business name")
        }

        function test_code_data() {
            return [
                { tag: "six", code: "7K2Q9D", groups: [3, 3], label: "Code 7 K 2 Q 9 D" },
                { tag: "four", code: "7K2Q", groups: [3, 1], label: "Code 7 K 2 Q" },
                { tag: "two", code: "7K", groups: [2, 0], label: "Code 7 K" },
                { tag: "empty", code: "", groups: [0, 0], label: "Code" },
                { tag: "seven", code: "7K2Q9DX", groups: [3, 3], label: "Code 7 K 2 Q 9 D X" },
            ]
        }
        function test_code(data) {
            const c = createTemporaryObject(code, stage, { code: data.code })
            waitForRendering(Frame.asked(c))
            const g0 = R.byObjectName(c, "group0"), g1 = R.byObjectName(c, "group1")
            const cellsOf = g => R.items(g.children).filter(x => x.objectName === "cell")
            const counts = [g0, g1].map(g => cellsOf(g).length)
            compare(counts, data.groups)
            const shown = [g0, g1].map(g => cellsOf(g).map(x => x.modelData).join("")).join("")
            compare(shown, data.code.slice(0, 6))
            for (const g of [g0, g1]) {
                const cells = cellsOf(g)
                for (let i = 0; i < cells.length; ++i) {
                    compare(cells[i].width, 40)
                    compare(cells[i].height, 48)
                    if (i > 0) compare(cells[i].x - (cells[i - 1].x + 40), 4)
                }
            }
            compare(g1.x - (g0.x + g0.implicitWidth), 16)
            compare(c.Accessible.name, data.label)
        }

        function test_heroFrames_data() {
            return [
                { tag: "symbol", props: { symbol: "person" }, side: 64, cap: true },
                { tag: "symbol over an image", props: { symbol: "person", image: "qrc:/none.png" }, side: 64, cap: true },
                { tag: "drive art", props: {}, side: 128, cap: false },
            ]
        }
        function test_heroFrames(data) {
            const h = createTemporaryObject(hero, stage, data.props)
            compare(h.width, data.side)
            compare(h.height, data.side)
            compare(R.byObjectName(h, "cap").visible, data.cap)
            compare(R.byObjectName(h, "art").visible, !data.cap)
            if (!data.cap) verify(R.byObjectName(h, "fallback").visible, "no image: the drive symbol")
            compare(R.byObjectName(h, "picture").opacity, 1)
        }

        function test_roomGeometry_data() {
            return [
                { tag: "tall room, narrow card", height: 700, cardWidth: 400, cardHeight: 200 },
                { tag: "tall room, wide card", height: 700, cardWidth: 512, cardHeight: 200 },
                { tag: "card taller than the room", height: 400, cardWidth: 400, cardHeight: 600 },
                { tag: "room of 160", height: 160, cardWidth: 400, cardHeight: 100 },
            ]
        }
        function test_roomGeometry(data) {
            const h = data.cardHeight
            stage.cardHeight = h
            const r = createTemporaryObject(room, stage, { cardWidth: data.cardWidth,
                                                           steps: ["signIn", "approval", "storage"], at: "approval" })
            r.height = data.height
            waitForRendering(Frame.asked(r))
            const strip = R.byObjectName(r, "dragStrip")
            compare(strip.y, 0)
            compare(strip.height, 80)
            compare(strip.width, r.width)
            const scroller = R.byObjectName(r, "scroller")
            compare(scroller.y, 80)
            const stack = R.byObjectName(r, "stack")
            verify(stack.height >= Math.max(0, data.height - 160) + 80)
            const glass = R.byObjectName(r, "glass")
            compare(glass.width, data.cardWidth)
            compare(glass.height, h)
            const column = R.byObjectName(r, "cardColumn")
            const rail = R.byObjectName(r, "railIsland")
            compare(rail.y - (R.byObjectName(r, "cardIsland").y + h), 24)
            const space = Math.max(0, data.height - 160)
            if (column.height < space) {
                fuzzyCompare(column.y + column.height / 2, space / 2, 0.5)
                compare(scroller.contentHeight, space + 80)
            } else {
                compare(column.y, 0)
                compare(scroller.contentHeight, column.height + 80)
            }
            fuzzyCompare(glass.mapToItem(r, 0, 0).x + data.cardWidth / 2, r.width / 2, 0.5)
        }

    }
}
