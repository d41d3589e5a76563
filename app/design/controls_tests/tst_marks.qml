import QtQuick
import QtTest
import Pelk.Design

Item {
    id: stage
    width: 400
    height: 300

    Component { id: chipMaker; CountChip {} }
    Component { id: capMaker; KeyCap {} }
    Component { id: tagMaker; Tag {} }
    Component { id: sectionMaker; SectionLabel {} }
    Component { id: wordmarkMaker; Wordmark {} }
    Component { id: avatarMaker; Avatar {} }
    Component { id: roleMaker; RoleMark {} }
    Component { id: meterMaker; MeterBar {} }
    Component { id: satinMaker; SatinKey {} }
    Component { id: symbolMaker; Symbol {} }
    Component { id: symbolLabelMaker; SymbolLabel {} }

    TestCase {
        name: "Marks"
        when: windowShown

        function make(component, props) {
            const item = createTemporaryObject(component, stage, props)
            verify(item)
            return item
        }
        function near(a, b) { return Math.abs(a - b) < 1 / 255 }

        function test_countChip_data() {
            return [
                { tag: "zero", count: 0, text: "0", round: true },
                { tag: "one digit", count: 7, text: "7", round: true },
                { tag: "five digits", count: 12345, text: "12345", round: false },
                { tag: "negative", count: -3, text: "-3", round: true },
            ]
        }
        function test_countChip(data) {
            const chip = make(chipMaker, { count: data.count })
            compare(chip.label.text, data.text)
            verify(chip.height >= 20)
            if (data.round) {
                compare(chip.width, 20)
                compare(chip.height, 20)
            } else {
                compare(chip.width, Math.ceil(chip.label.implicitWidth + 8))  // on whole pixels
                verify(chip.width > 20)
            }
        }

        // Counts line up: digits of one width, whatever the digits.
        function test_countChipDigitsShareOneWidth() {
            compare(make(chipMaker, { count: 1111 }).label.implicitWidth, make(chipMaker, { count: 8888 }).label.implicitWidth)
            compare(make(capMaker, { text: "11" }).label.implicitWidth, make(capMaker, { text: "88" }).label.implicitWidth)
        }

        function test_keyCapAndTag() {
            const cap = make(capMaker, { text: "<b>esc</b>" })
            compare(cap.label.text, "<b>esc</b>")
            compare(cap.label.textFormat, Text.PlainText)  // shown verbatim
            const tag = make(tagMaker, { text: "Coming soon" })
            compare(tag.width, Math.ceil(tag.label.implicitWidth + 8))
            verify(tag.height >= 16)
            const outline = findChild(tag, "outline")
            compare(outline.radius, 6)
            compare(outline.border.width, 1)
            verify(near(outline.border.color.r, tag.Environment.palette.edgeStrong.r))
        }

        function test_sectionLabel() {
            const label = make(sectionMaker, { text: "Recent places" })
            compare(label.label.text, "RECENT PLACES")
            // Qt keeps letter spacing in 1/64 pixel.
            verify(Math.abs(label.label.font.letterSpacing - 1.44) <= 1 / 64)
            verify(near(label.label.color.r, label.Environment.palette.ink3.r))
        }

        function test_wordmark_data() {
            return [
                { tag: "display", size: Wordmark.Display, name: Wordmark.Drive, text: "PELK DRIVE",
                  spacing: 7.199999999999999, padding: 7.199999999999999, weight: Font.Thin, pixels: 40 },
                { tag: "title", size: Wordmark.Title, name: Wordmark.Pelk, text: "PELK",
                  spacing: 2.88, padding: 0, weight: Font.Light, pixels: 17 },
            ]
        }
        function test_wordmark(data) {
            const mark = make(wordmarkMaker, { size: data.size, name: data.name })
            compare(mark.text, data.text)
            compare(mark.spacing, data.spacing)
            compare(mark.leftPadding, data.padding)
            compare(mark.font.weight, data.weight)
            compare(mark.font.pixelSize, data.pixels)
        }

        // title2 from 64 up, caption below; initials from the name.
        function test_avatar() {
            const big = make(avatarMaker, { name: "Arlo Lenz", size: 64 })
            const small = make(avatarMaker, { name: "arlo.lenz@example.com", size: 63.9 })
            compare(big.initialsText.text, "AL")
            compare(small.initialsText.text, "AL")
            compare(big.initialsText.font.pixelSize, Tokens.textStyle("title2").pixelSize)
            compare(small.initialsText.font.pixelSize, Tokens.textStyle("caption").pixelSize)
            compare(big.width, 64)
            compare(Labels.initials(""), "\u00B7")
        }

        function test_roleMark_data() {
            return [
                { tag: "owner in capitals", role: "OWNER", symbol: "key", title: "Owner" },
                { tag: "admin", role: "admin", symbol: "shield", title: "Admin" },
                { tag: "guest", role: "guest", symbol: "eye", title: "Guest" },
                { tag: "member", role: "member", symbol: "person", title: "Member" },
                { tag: "unknown", role: "auditor", symbol: "person", title: "Auditor" },
            ]
        }
        // The symbol drawn beside the title, 4 apart, 0.8 of the callout's size, never truncated.
        function test_roleMark(data) {
            const mark = make(roleMaker, { role: data.role })
            const symbol = findChild(mark, "symbol")
            const title = findChild(mark, "title")
            compare(symbol.name, data.symbol)
            compare(title.text, data.title)
            compare(symbol.width, Math.round(Tokens.textStyle("callout").pixelSize * 0.8))
            compare(symbol.height, symbol.width)
            compare(title.x - (symbol.x + symbol.width), 4)
            compare(mark.width, symbol.width + 4 + title.implicitWidth)
            compare(title.width, title.implicitWidth)
            verify(symbol.Accessible.ignored)
            verify(Math.abs((symbol.y + symbol.height / 2) - (title.y + title.height / 2)) <= 0.5)
        }

        function test_meterBar_data() {
            return [
                { tag: "half", fraction: 0.5, fill: 48, percent: "50 percent" },
                { tag: "over", fraction: 1.5, fill: 96, percent: "150 percent" },
                { tag: "under", fraction: -0.2, fill: 0, percent: "-20 percent" },
                { tag: "almost", fraction: 0.999, fill: 95.904, percent: "99 percent" },
                { tag: "not a number", fraction: NaN, fill: 96, percent: "0 percent" },
            ]
        }
        function test_meterBar(data) {
            const bar = make(meterMaker, { fraction: data.fraction, barWidth: 96 })
            compare(bar.width, 96)
            compare(bar.height, 4)
            verify(Math.abs(findChild(bar, "fill").width - data.fill) < 1e-9)
            compare(bar.Accessible.name, data.percent)
        }

        function test_meterSheen() {
            const bar = make(meterMaker, { fraction: 0.08, barWidth: 96, live: true })
            compare(bar.sheenRuns, false)  // 7.68 wide
            compare(findChild(bar, "sheen").visible, false)
            bar.fraction = 0.1
            compare(bar.sheenRuns, true)   // 9.6 wide
            compare(findChild(bar, "sheen").visible, true)
            bar.Environment.reduceMotion = true
            compare(bar.sheenRuns, false)
            compare(findChild(bar, "sheen").visible, false)
            const still = make(meterMaker, { fraction: 0.5, barWidth: 96, live: false })
            compare(still.sheenRuns, false)
        }

        // x = (p / 1.8) x (f + 16) - 16 with p the clock modulo 1.8: -16 at 0, f at the end of a
        // pass, the same place every 1.8 s, whatever the date.
        function test_meterSheenOffset_data() {
            return [
                { tag: "start", clock: 0, x: -16 },
                { tag: "half", clock: 0.9, x: (48 + 16) / 2 - 16 },
                { tag: "end", clock: 1.8 - 1e-9, x: 48 },
                { tag: "next pass", clock: 1.8 + 0.45, x: 0.25 * 64 - 16 },
                { tag: "a date in 2026", clock: 1800000000.45, x: 0.25 * 64 - 16 },
            ]
        }
        function test_meterSheenOffset(data) {
            const bar = make(meterMaker, { fraction: 0.5, barWidth: 96, live: true, now: function() { return data.clock } })
            verify(Math.abs(bar.sheenAt(data.clock) - data.x) < 1e-6, String(bar.sheenAt(data.clock)))
            // Each frame reads the clock again and moves the band there.
            bar.sheenX = 999
            tryVerify(function() { return Math.abs(bar.sheenX - data.x) < 1e-6 })
            verify(bar.frames > 0)
            // The band is drawn where the offset says: its middle stop sits 8 past x.
            const sheen = findChild(bar, "sheen")
            const middle = Math.max(0, Math.min(1, (data.x + 8) / 48))
            verify(Math.abs(sheen.gradient.stops[2].position - middle) < 1e-6)
        }

        function test_satinKey() {
            const key = make(satinMaker, { radius: 8, width: 60, height: 28 })
            key.Environment.appearance = Environment.Dark
            const p = key.Environment.palette
            verify(near(findChild(key, "fill").color.a, p.quietFillStrong.a))
            verify(near(findChild(key, "outline").border.color.a, 0.16))
            key.Environment.appearance = Environment.Light
            verify(near(findChild(key, "fill").color.r, 1))
            verify(near(findChild(key, "outline").border.color.r, key.Environment.palette.edgeStrong.r))
        }

        function test_driveColour() {
            const cobalt = Labels.driveColour("COBALT")
            verify(near(cobalt.r, 0.1843) && near(cobalt.g, 0.3765) && near(cobalt.b, 0.8706))
            compare(Labels.driveColour("burnt copper"), undefined)
        }

        // A symbol beside text is as large as that text: 1.2 times its pixel size, in whole points.
        function test_symbolSizedToItsText_data() {
            return [
                { tag: "callout", style: "callout", side: 14 },
                { tag: "body", style: "body", side: 16 },
                { tag: "caption", style: "caption", side: 12 },
                { tag: "title", style: "title", side: 26 },
            ]
        }
        function test_symbolSizedToItsText(data) {
            const symbol = make(symbolMaker, { name: "lock.fill", font: Tokens.textStyle(data.style) })
            compare(symbol.implicitWidth, data.side)
            compare(symbol.implicitHeight, data.side)
        }

        function test_unknownSymbolIsSaidOnce() {
            ignoreWarning(/no symbol named no.such.symbol/)
            make(symbolMaker, { name: "no.such.symbol" })
            failOnWarning(/no symbol named no.such.symbol/)
            make(symbolMaker, { name: "no.such.symbol" })
        }

        // The text wraps beside its symbol rather than running out of the label, and the symbol
        // stays centred on the first line.
        function test_symbolLabelWraps() {
            const sentence = "Recovery didn't start. Nothing changed. Your files weren't touched. Try again in a minute."
            const label = make(symbolLabelMaker, { text: sentence, symbol: "exclamationmark.triangle.fill",
                                                   font: Tokens.textStyle("callout"), width: 160 })
            const mark = findChild(label, "symbol")
            const text = findChild(label, "text")
            compare(mark.width, 14)
            compare(text.x, mark.width + label.spacing)
            compare(text.width, 160 - text.x)
            verify(text.lineCount > 2, String(text.lineCount))
            compare(label.height, text.y + text.height)
            const firstLine = text.height / text.lineCount
            verify(Math.abs((mark.y + mark.height / 2) - (text.y + firstLine / 2)) <= 1)
            // Wide enough, it is one line, as wide as its text.
            const one = make(symbolLabelMaker, { text: "1 drive on this device is closed.", symbol: "lock.fill",
                                                 font: Tokens.textStyle("callout") })
            compare(findChild(one, "text").lineCount, 1)
            compare(one.width, one.implicitWidth)
        }

        // The symbol takes the label's colour, or its own when given one.
        function test_symbolLabelColours() {
            const label = make(symbolLabelMaker, { text: "Ended.", symbol: "exclamationmark.triangle.fill",
                                                   color: "#112233" })
            const mark = findChild(label, "symbol")
            compare(mark.color, findChild(label, "text").color)
            compare(String(mark.color), "#112233")
            label.symbolColor = "#cc0011"
            compare(String(mark.color), "#cc0011")
            compare(String(findChild(label, "text").color), "#112233")
        }
    }
}
