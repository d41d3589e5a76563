import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// The disk icon by whether its mount point exists and by its kind, the disk tile's measures, its
// line and its one check, and the stat figure's swatch and placeholder.
Item {
    id: root
    width: 500
    height: 300
    Environment.motionStill: true

    readonly property real billion: 1000000000
    property int picks: 0

    Component { id: iconOf; DiskIcon { side: 48 } }
    Component { id: tileOf; DiskTile { width: 320; pick: () => root.picks += 1 } }
    Component { id: statOf; StatFigure { line: "cache" } }

    TestCase {
        name: "DiskTiles"
        when: windowShown

        function named(item, name) {
            if (item.objectName === name) return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = named(item.children[i], name)
                if (found) return found
            }
            if (item.contentItem && item.contentItem !== item) return named(item.contentItem, name)
            return null
        }

        function test_theIconOfADisk_data() {
            return [
                { tag: "an existing path, internal", fields: { path: "/", isInternal: true },
                  source: "image://diskicon/internal", symbol: "internaldrive" },
                { tag: "an existing path, external", fields: { path: "/", isInternal: false },
                  source: "image://diskicon/external", symbol: "externaldrive" },
                { tag: "a gone path", fields: { path: "/nowhere/at/all", isInternal: false }, source: "",
                  symbol: "externaldrive" },
                { tag: "no path, internal", fields: { isInternal: true }, source: "", symbol: "internaldrive" },
            ]
        }
        function test_theIconOfADisk(data) {
            const disk = DriveSamples.disk(data.fields)
            const icon = createTemporaryObject(iconOf, root, { disk: disk })
            compare(icon.width, 48)
            compare(icon.height, 48)
            // The theme's picture while the mount point exists; the machine's theme may have none.
            compare(disk.icon, data.source)
            verify(icon.source === "" || icon.source === data.source, icon.source)
            const symbol = named(icon, "diskSymbol")
            compare(symbol.name, data.symbol)
            if (icon.source === "") {
                compare(icon.showing, "symbol")
                compare(symbol.x, 8)
                compare(symbol.width, 32)
            }
        }

        function test_aTile_data() {
            return [
                { tag: "selected", selected: true, missing: false, line: "12 GB free of 500 GB", check: "tileChecked" },
                { tag: "not selected", selected: false, missing: false, line: "12 GB free of 500 GB",
                  check: "tileUnchecked" },
                { tag: "missing", selected: false, missing: true, line: "Not connected", check: "tileUnchecked" },
            ]
        }
        function test_aTile(data) {
            root.picks = 0
            const disk = DriveSamples.disk({ name: "Studio SSD", free: 12 * root.billion, total: 500 * root.billion,
                                             isInternal: false })
            const tile = createTemporaryObject(tileOf, root, { disk: disk, selected: data.selected, missing: data.missing })
            waitForRendering(Frame.asked(tile))
            compare(tile.radius, 12)
            compare(tile.leftPadding, 12)
            compare(tile.topPadding, 12)
            const icon = named(tile, "tileIcon")
            compare(icon.width, 32)
            compare(icon.opacity, data.missing ? 0.6 : 1)
            const line = named(tile, "tileLine")
            compare(line.text, data.line)
            compare(String(line.color) === String(tile.Environment.palette.signalWarning), data.missing, String(line.color))
            // Exactly one check symbol.
            verify(named(tile, data.check))
            verify(!named(tile, data.check === "tileChecked" ? "tileUnchecked" : "tileChecked"))
            compare(tile.Accessible.selected, data.selected)
            verify(tile.enabled)
            mouseClick(tile)
            compare(root.picks, 1)
        }

        function test_aNameStartsWhereItsLineStarts_data() {
            return [
                { tag: "left to right", name: "Studio SSD" },
                { tag: "right to left", name: "\u0623\u0631\u0634\u064a\u0641 \u0627\u0644\u062a\u0635\u0648\u064a\u0631" },
            ]
        }
        function test_aNameStartsWhereItsLineStarts(data) {
            const disk = DriveSamples.disk({ name: data.name, free: 12 * root.billion, total: 500 * root.billion })
            const tile = createTemporaryObject(tileOf, root, { disk: disk })
            waitForRendering(Frame.asked(tile))
            const name = named(tile, "tileName")
            const line = named(tile, "tileLine")
            // Where the name's glyphs begin: a name set to its own direction would end at the
            // trailing edge and begin wherever its length puts it.
            const drawnFrom = name.effectiveHorizontalAlignment === Text.AlignLeft ? 0 : name.width - name.contentWidth
            compare(name.mapToItem(tile, drawnFrom, 0).x, line.mapToItem(tile, 0, 0).x)
        }

        function test_aDiskWithoutATotal() {
            const tile = createTemporaryObject(tileOf, root, { disk: DriveSamples.disk({ free: 3 * root.billion }) })
            compare(named(tile, "tileLine").text, "3 GB free")
        }

        function test_aStatFigure_data() {
            return [
                { tag: "with its figure", value: "12 GB", placeholder: false },
                { tag: "before it arrives", value: undefined, placeholder: true },
            ]
        }
        function test_aStatFigure(data) {
            const stat = createTemporaryObject(statOf, root, { value: data.value, tint: "green" })
            waitForRendering(Frame.asked(stat))
            const swatch = named(stat, "statSwatch")
            compare(swatch.width, 8)
            compare(swatch.height, 8)
            compare(swatch.radius, 2)
            const placeholder = named(stat, "statPlaceholder")
            compare(placeholder.visible, data.placeholder)
            if (data.placeholder) compare(placeholder.width, 48)
            compare(named(stat, "statValue").visible, !data.placeholder)
            compare(named(stat, "statLine").text, "cache")
        }
    }
}
