import QtQuick
import QtTest
import Pelk.Design
import Pelk.MainWindow

// The window's small blocks: a key's tooltip and accessible name and what it shows; a page
// header's picture, its title cut in the middle and whole in the tooltip, its least height and
// the line that wraps; a segment well's choice; a workspace mark's letter; a drive's picture by
// its mount and its art; a verb key not offered yet.
Item {
    id: root
    width: 800
    height: 600

    Item { id: lightHost; anchors.fill: parent; Environment.appearance: Environment.Light; ViewEnvironment.driveGhost: root.ghost }
    Item { id: darkHost; anchors.fill: parent; Environment.appearance: Environment.Dark; ViewEnvironment.driveGhost: root.ghost }
    // A view outside the window: no ghost art.
    Item { id: bareHost; anchors.fill: parent }

    Component { id: keyOf; Key {} }
    Component { id: headerOf; PageHeader {} }
    Component {
        id: headerWithVerbsOf
        PageHeader { Rectangle { objectName: "verbs"; implicitWidth: 120; implicitHeight: 28 } }
    }
    Component { id: wellOf; SegmentWell {} }
    Component { id: markOf; WorkspaceMark {} }
    Component { id: pictureOf; DrivePicture {} }
    Component {
        id: soonOf
        ComingSoonLabel {
            id: label
            property int shared: 0
            property alias shareKey: share
            spacing: 8
            Key { id: share; symbol: "link"; title: "Share"; onClicked: label.shared++ }
        }
    }

    readonly property string art: "qrc:/qt-project.org/imports/Pelk/Design/symbols/folder.svg"
    readonly property var ghost: ({ dark: "qrc:/ghost-dark.svg", light: "qrc:/ghost-light.svg" })

    TestCase {
        name: "Blocks"
        when: windowShown

        function sameColour(a, b) {
            return Math.abs(a.r - b.r) < 1 / 255 && Math.abs(a.g - b.g) < 1 / 255 && Math.abs(a.b - b.b) < 1 / 255
                && Math.abs(a.a - b.a) < 1 / 255
        }
        function make(component, host, props) {
            const made = createTemporaryObject(component, host, props)
            verify(made)
            return made
        }

        function test_a_key_says_its_help_else_its_title_else_nothing_data() {
            return [
                { tag: "help and title", props: { title: "Share", help: "Share a link" }, said: "Share a link" },
                { tag: "title alone", props: { title: "New folder" }, said: "New folder" },
                { tag: "help alone", props: { symbol: "link", help: "Copy link" }, said: "Copy link" },
                { tag: "neither", props: { symbol: "link" }, said: "" },
            ]
        }
        function test_a_key_says_its_help_else_its_title_else_nothing(data) {
            const key = make(keyOf, lightHost, data.props)
            compare(key.Accessible.name, data.said)
            const tip = findChild(key, "tip")
            verify(tip)
            compare(tip.text, data.said)
        }

        function test_a_key_shows_what_it_is_given_data() {
            return [
                { tag: "symbol and title", props: { symbol: "folder", title: "New folder" }, symbol: true, title: true },
                { tag: "symbol alone", props: { symbol: "link" }, symbol: true, title: false },
                { tag: "title alone", props: { title: "Try again" }, symbol: false, title: true },
            ]
        }
        function test_a_key_shows_what_it_is_given(data) {
            const key = make(keyOf, lightHost, data.props)
            const symbol = findChild(key, "symbol")
            const title = findChild(key, "title")
            compare(symbol.visible, data.symbol)
            compare(title.visible, data.title)
            // Nothing stands beside a lone part: the label is that part's width and no more.
            const row = key.contentItem
            const expected = data.symbol && data.title ? symbol.width + 8 + title.implicitWidth
                           : data.symbol ? symbol.width : title.implicitWidth
            fuzzyCompare(row.implicitWidth, expected, 0.5)
            compare(title.font.weight, Font.Medium)
            compare(title.font.pixelSize, Tokens.textStyle("callout").pixelSize)
        }

        function test_a_key_runs_its_action_when_pressed() {
            const key = make(keyOf, lightHost, { title: "Go", x: 10, y: 10 })
            let ran = 0
            key.clicked.connect(() => ran++)
            mouseClick(key)
            compare(ran, 1)
        }

        function test_the_header_picture_data() {
            return [
                { tag: "drive and image", props: { drive: { mounted: true, image: "" }, image: root.art }, picture: "drive", side: 64 },
                { tag: "image alone", props: { image: root.art }, picture: "image", side: 64 },
                { tag: "neither", props: { symbol: "trash" }, picture: "symbol", side: 56 },
            ]
        }
        function test_the_header_picture(data) {
            const header = make(headerOf, lightHost, Object.assign({ width: 500, title: "Studio", line: "3 items" }, data.props))
            compare(header.picture, data.picture)
            const frame = findChild(header, "picture")
            compare(frame.width, data.side)
            compare(frame.height, data.side)
            compare(findChild(header, "drivePicture").visible, data.picture === "drive")
            compare(findChild(header, "image").visible, data.picture === "image")
            compare(findChild(header, "symbolTile").visible, data.picture === "symbol")
            verify(frame.Accessible.ignored)
            if (data.picture === "symbol") {
                const tile = findChild(header, "symbolTile")
                compare(tile.radius, 12)
                compare(tile.border.width, 1)
                verify(sameColour(tile.border.color, header.Environment.palette.edge))
                verify(sameColour(tile.color, header.Environment.palette.surfaceRaised))
                compare(findChild(tile, "symbol").name, "trash")
            }
        }

        function test_a_long_title_is_cut_in_the_middle_and_whole_in_its_tooltip() {
            const title = "Footage from the second week of the shoot in the north, graded and cut, version 12"
            const header = make(headerOf, lightHost, { width: 360, title: title, line: "12 items" })
            const text = findChild(header, "title")
            compare(text.elide, Text.ElideMiddle)
            compare(text.maximumLineCount, 1)
            verify(text.truncated)
            verify(text.width <= 360 - 56 - 16)
            compare(text.lineCount, 1)
            const tip = findChild(header, "titleTip")
            compare(tip.text, title)
            compare(text.font.weight, Font.DemiBold)
            compare(text.font.pixelSize, Tokens.font("title").pixelSize)
        }

        function test_the_header_is_at_least_64_high_and_its_line_wraps() {
            const short_ = make(headerOf, lightHost, { width: 600, symbol: "folder", title: "Dailies", line: "3 items" })
            compare(short_.implicitHeight, 64)
            const line = "Three folders and twelve files kept on this device, the rest in the cloud until someone opens them"
            const narrow = make(headerOf, lightHost, { width: 300, symbol: "folder", title: "Dailies", line: line })
            const text = findChild(narrow, "lineText")
            verify(text.lineCount > 1)
            verify(!text.truncated)
            verify(narrow.implicitHeight >= findChild(narrow, "texts").implicitHeight)
            verify(text.x + text.width <= narrow.width)
        }

        function test_the_trailing_view_stands_at_the_end() {
            const header = make(headerWithVerbsOf, lightHost, { width: 600, title: "Dailies", line: "3 items" })
            const verbs = findChild(header, "verbs")
            const end = verbs.mapToItem(header, verbs.width, 0).x
            fuzzyCompare(end, 600, 0.5)
            const texts = findChild(header, "texts")
            verify(verbs.mapToItem(header, 0, 0).x - (texts.x + texts.width) >= 16)
        }

        function test_the_segment_chosen_by_the_selection_data() {
            const options = [{ value: "list", title: "List" }, { value: "mosaic", title: "Mosaic" }, { value: 3, title: "Three" }]
            return [
                { tag: "the first", options: options, selection: "list", lit: 0 },
                { tag: "the last, a number", options: options, selection: 3, lit: 2 },
                { tag: "no option matches", options: options, selection: "columns", lit: -1 },
                { tag: "a number's text is not the number", options: options, selection: "3", lit: -1 },
            ]
        }
        function test_the_segment_chosen_by_the_selection(data) {
            const well = make(wellOf, lightHost, { options: data.options, selection: data.selection, label: "View" })
            compare(well.key.visible, data.lit >= 0)
            for (let i = 0; i < data.options.length; ++i) {
                const segment = well.segmentAt(i)
                compare(segment.Accessible.selected, i === data.lit)
                const title = findChild(findChild(well, "title-" + i), "title")
                verify(sameColour(title.color, i === data.lit ? well.Environment.palette.ink : well.Environment.palette.ink3))
            }
            compare(well.Accessible.name, "View")
        }

        function test_pressing_a_segment_chooses_its_value() {
            const well = make(wellOf, lightHost, { options: [{ value: 1, title: "Roomy" }, { value: 2, title: "Compact" }],
                                                   selection: 1 })
            const second = well.segmentAt(1)
            mouseClick(second)
            compare(well.selection, 2)
            verify(well.segmentAt(1).Accessible.selected)
            verify(!well.segmentAt(0).Accessible.selected)
        }

        function test_the_segments_geometry() {
            const well = make(wellOf, lightHost, { options: [{ value: 1, title: "Roomy" }, { value: 2, title: "Compact" }],
                                                   selection: 2 })
            const a = well.segmentAt(0)
            const b = well.segmentAt(1)
            const titleA = findChild(findChild(well, "title-0"), "title")
            compare(a.x, 0)
            compare(b.x, a.width + 2)
            compare(a.width, Math.ceil(titleA.implicitWidth) + 24)
            verify(a.height >= 24)
            compare(well.implicitWidth, a.width + 2 + b.width + 4)
            compare(well.implicitHeight, a.height + 4)
            compare(a.radius, 6)
            compare(well.key.radius, 6)
            // The key lies under the chosen segment's title, in the well's own space.
            tryCompare(well.key, "x", b.x + 2)
            compare(well.key.width, b.width)
        }

        function test_a_workspace_mark_shows_its_first_letter_upper_cased_data() {
            return [
                { tag: "lower-case t", name: "tidewater", letter: "T" },
                { tag: "already upper-case", name: "Forest", letter: "F" },
                { tag: "empty", name: "", letter: "" },
                { tag: "a character beyond one code unit", name: "\u{1D4AF}est", letter: "\u{1D4AF}" },
            ]
        }
        function test_a_workspace_mark_shows_its_first_letter_upper_cased(data) {
            for (const side of [20, 48]) {
                const mark = make(markOf, darkHost, { name: data.name, colour: "#2f60de", side: side })
                compare(findChild(mark, "letter").text, data.letter)
                compare(mark.width, side)
                compare(mark.height, side)
                compare(mark.radius, 6)
                verify(Qt.colorEqual(mark.color, "#2f60de"))
                verify(sameColour(findChild(mark, "letter").color, Labels.driveColour("chalk")))
            }
        }

        function test_a_drive_picture_data() {
            return [
                { tag: "not mounted, dark", host: darkHost, drive: { mounted: false, image: root.art }, showing: "ghost",
                  source: "qrc:/ghost-dark.svg", opacity: 0.85 },
                { tag: "not mounted, light", host: lightHost, drive: { mounted: false, image: root.art }, showing: "ghost",
                  source: "qrc:/ghost-light.svg", opacity: 0.75 },
                { tag: "mounted", host: darkHost, drive: { mounted: true, image: root.art }, showing: "image",
                  source: root.art, opacity: 1 },
                { tag: "not mounted, outside the window", host: bareHost, drive: { mounted: false, image: root.art },
                  showing: "image", source: root.art, opacity: 1 },
                { tag: "mounted, no picture", host: lightHost, drive: { mounted: true, image: "" }, showing: "symbol" },
                { tag: "not mounted, no art at all", host: bareHost, drive: { mounted: false }, showing: "symbol" },
                { tag: "not mounted, the light ghost missing", host: lightHost, drive: { mounted: false, image: root.art },
                  ghost: { dark: "qrc:/ghost-dark.svg" }, showing: "image", source: root.art, opacity: 1 },
            ]
        }
        function test_a_drive_picture(data) {
            const host = data.ghost === undefined ? data.host
                       : createTemporaryQmlObject("import QtQuick; Item {}", data.host)
            if (data.ghost !== undefined) host.ViewEnvironment.driveGhost = data.ghost
            const picture = make(pictureOf, host, { drive: data.drive, side: 40 })
            compare(picture.showing, data.showing)
            compare(picture.width, 40)
            verify(picture.Accessible.ignored)
            for (const part of ["ghost", "image", "symbol"]) compare(findChild(picture, part).visible, part === data.showing)
            if (data.showing === "symbol") {
                const symbol = findChild(picture, "symbol")
                compare(symbol.name, "externaldrive")
                verify(sameColour(symbol.color, picture.Environment.palette.ink2))
            } else {
                const image = findChild(picture, data.showing)
                compare(image.source.toString(), data.source)
                fuzzyCompare(image.opacity, data.opacity, 1e-6)
                compare(image.fillMode, Image.PreserveAspectFit)
                compare(image.width, 40)
            }
        }

        function test_a_verb_not_offered_yet_data() {
            return [
                { tag: "soon", soon: true, tag_: true, runs: false },
                { tag: "offered", soon: false, tag_: false, runs: true },
            ]
        }
        function test_a_verb_not_offered_yet(data) {
            const label = make(soonOf, lightHost, { soon: data.soon, x: 20, y: 20 })
            compare(label.tag.visible, data.tag_)
            compare(label.tag.text, "Coming soon")
            compare(label.shareKey.enabled, data.runs)
            mouseClick(label.shareKey)
            compare(label.shared, data.runs ? 1 : 0)
            // The tag first, then the key, the caller's spacing between them.
            if (data.soon) compare(label.shareKey.mapToItem(label, 0, 0).x, label.tag.width + 8)
            else compare(label.shareKey.mapToItem(label, 0, 0).x, 0)
        }
    }
}
