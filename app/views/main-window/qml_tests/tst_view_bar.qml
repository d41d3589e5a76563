import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow

// The view bar over pages of listed items: only search outside a drive folder; the segments'
// symbols, lit and disabled states and tooltips; the density switch only with columns lit and no
// player; the inspector button's words; the presses; the key that slides on the select spring, and
// moves at once under reduce motion.
Item {
    id: root
    width: 600
    height: 120

    property var calls: []
    Component {
        id: barOf
        ViewBar {
            densitySwitch: Component { Rectangle { objectName: "densityStandIn"; width: 28; height: 28 } }
            onSearch: root.calls.push("search")
            onPick: (view) => root.calls.push("pick " + view)
            onPlayCinema: root.calls.push("cinema")
            onToggleInspector: root.calls.push("inspector")
        }
    }

    readonly property var drive: ({ id: "d1", name: "Studio" })
    function items(list) { return list.map((fields, i) => MainWindowValues.item(Object.assign({ id: i + 1 }, fields))) }
    readonly property var media: items([{ name: "A001.mov" }, { name: "Frame.jpg" }])
    readonly property var papers: items([{ name: "Frame.jpg" }, { name: "Call sheet.pdf" }, { name: "Budget.xlsx" },
                                         { name: "Notes.txt" }])
    readonly property var folders: items([{ name: "Dailies", isFolder: true }, { name: "Sound", isFolder: true }])
    function page(items, picked) { return { drive: root.drive, items: items, picked: picked || "" } }

    TestCase {
        name: "ViewBar"
        when: windowShown

        function init() { root.calls = [] }
        function make(props) {
            const bar = createTemporaryObject(barOf, root, props)
            verify(bar)
            waitForRendering(Frame.asked(bar))
            return bar
        }
        // "<lit><enabled>" per segment, "+" or "-".
        function looks(bar) {
            const out = []
            for (let i = 0; i < 4; ++i) {
                const s = bar.segmentAt(i)
                out.push((s.Accessible.selected ? "+" : "-") + (s.enabled ? "+" : "-"))
            }
            return out
        }
        function tipOf(bar, i) { return findChild(bar.segmentSymbolAt(i), "tip").text }

        function test_only_search_outside_a_drive_folder() {
            const bar = make({ browsing: false, page: page(root.media) })
            verify(bar.searchButton.visible)
            verify(!bar.viewSwitch.visible)
            verify(!bar.inspectorButton.visible)
            verify(!bar.density.visible)
            compare(bar.searchButton.Accessible.name, "Search")
            compare(findChild(bar.searchButton, "tip").text, "Search your drives")
            compare(bar.height, 32)
            mouseClick(bar.searchButton)
            compare(root.calls, ["search"])
            bar.browsing = true
            verify(bar.viewSwitch.visible)
            verify(bar.inspectorButton.visible)
        }

        function test_the_segments_data() {
            return [
                { tag: "media", page: page(root.media), cinema: false, looks: ["++", "-+", "-+", "-+"], lit: "mosaic",
                  tips: ["Mosaic", "List", "Columns", "Cinema"] },
                { tag: "media under half", page: page(root.papers), cinema: false, looks: ["-+", "++", "-+", "--"],
                  lit: "list", tips: ["Mosaic", "List", "Columns", "Cinema: No video in this folder to play"] },
                { tag: "folders alone", page: page(root.folders), cinema: false, looks: ["++", "-+", "-+", "--"],
                  lit: "mosaic", tips: ["Mosaic", "List", "Columns", "Cinema: No video in this folder to play"] },
                { tag: "an empty folder", page: page([]), cinema: false, looks: ["--", "--", "-+", "--"], lit: "",
                  tips: ["Mosaic: Nothing in this folder to show", "List: Nothing in this folder to list", "Columns",
                         "Cinema: No video in this folder to play"] },
                { tag: "an empty folder in columns", page: page([], "columns"), cinema: false,
                  looks: ["--", "--", "++", "--"], lit: "columns",
                  tips: ["Mosaic: Nothing in this folder to show", "List: Nothing in this folder to list", "Columns",
                         "Cinema: No video in this folder to play"] },
                { tag: "the player over a picked list", page: page(root.media, "list"), cinema: true,
                  looks: ["-+", "-+", "-+", "++"], lit: "list", tips: ["Mosaic", "List", "Columns", "Cinema"] },
            ]
        }
        function test_the_segments(data) {
            const bar = make({ browsing: true, page: data.page, cinema: data.cinema })
            compare(looks(bar), data.looks)
            compare(bar.litView, data.lit)
            const names = ["Mosaic", "List", "Columns", "Cinema"]
            const symbols = ["square.grid.2x2", "list.bullet", "rectangle.split.3x1", "play.rectangle"]
            for (let i = 0; i < 4; ++i) {
                const segment = bar.segmentAt(i)
                compare(segment.Accessible.name, names[i])
                compare(tipOf(bar, i), data.tips[i])
                compare(findChild(bar.segmentSymbolAt(i), "symbol").name, symbols[i])
                compare(segment.width, 40)
                compare(segment.height, 24)
                // A disabled segment's symbol is drawn at 0.6.
                compare(bar.segmentSymbolAt(i).opacity, segment.enabled ? 1 : 0.6)
            }
            // The key lies behind the lit segment, or is hidden when none is.
            const lit = data.looks.findIndex(l => l[0] === "+")
            compare(bar.key.visible, lit >= 0)
            if (lit >= 0) compare(bar.key.x, bar.segmentAt(lit).x + 2)
        }

        function test_presses_go_to_the_shell_and_a_disabled_segment_does_nothing() {
            const bar = make({ browsing: true, page: page(root.media) })
            for (let i = 0; i < 4; ++i) mouseClick(bar.segmentAt(i))
            mouseClick(bar.inspectorButton)
            compare(root.calls, ["pick mosaic", "pick list", "pick columns", "cinema", "inspector"])
            root.calls = []
            bar.page = page([])
            for (let i = 0; i < 4; ++i) mouseClick(bar.segmentAt(i))
            compare(root.calls, ["pick columns"])
        }

        function test_the_density_switch_only_with_columns_lit_and_no_player() {
            const bar = make({ browsing: true, page: page(root.papers, "columns") })
            verify(bar.density.visible)
            compare(bar.density.item.objectName, "densityStandIn")
            bar.cinema = true
            verify(!bar.density.visible)
            bar.cinema = false
            verify(bar.density.visible)
            bar.page = page(root.papers, "list")
            verify(!bar.density.visible)
            bar.page = page(root.papers, "columns")
            bar.browsing = false
            verify(!bar.density.visible)
        }

        function test_the_inspector_button_says_what_it_will_do() {
            const bar = make({ browsing: true, page: page(root.media) })
            compare(bar.inspectorButton.Accessible.name, "Show details")
            compare(findChild(bar.inspectorButton, "tip").text, "Show details")
            compare(bar.inspectorButton.glyphColour, bar.Environment.palette.ink2)
            bar.inspector = true
            compare(bar.inspectorButton.Accessible.name, "Hide details")
            compare(findChild(bar.inspectorButton, "tip").text, "Hide details")
            compare(bar.inspectorButton.glyphColour, bar.Environment.palette.ink)
        }

        function test_the_key_slides_and_moves_at_once_under_reduce_motion() {
            const bar = make({ browsing: true, page: page(root.media) })
            tryCompare(bar.viewSwitch, "settled", true)
            compare(bar.key.x, 2)
            bar.page = page(root.media, "columns")
            // On the spring it leaves from where it was (the animation's first frame is yet to come).
            compare(bar.key.x, 2)

            const still = make({ browsing: true, page: page(root.media) })
            still.Environment.reduceMotion = true
            tryCompare(still.viewSwitch, "settled", true)
            still.page = page(root.media, "list")
            compare(still.key.x, 2 + 42)
            still.cinema = true
            compare(still.key.x, 2 + 3 * 42)
        }
    }
}
