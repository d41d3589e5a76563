import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.FirstRun
import "recorder.js" as R

// The tour's card: its texts and keys on every card, what Return, Escape and a click on the
// backdrop call, the card 400 wide and centred with its dots (the current one 16 wide, the others
// 6, 8 apart), `missing` on the first card only, and the closing card for index 4 and 7; an index
// below 0 shows the first card.
Item {
    id: stage
    width: 1000
    height: 800

    Component {
        id: tourView
        ShowMeAround { anchors.fill: parent }
    }

    TestCase {
        name: "ShowMeAround"
        when: windowShown

        function nameOf(item) { return item.Accessible.name }
        function make(props) {
            const tour = createTemporaryObject(tourView, stage, props)
            verify(tour, "the tour is made")
            const calls = []
            tour.next.connect(() => calls.push("next"))
            tour.back.connect(() => calls.push("back"))
            tour.skip.connect(() => calls.push("skip"))
            tour.forceActiveFocus()
            waitForRendering(Frame.asked(tour))
            return { tour: tour, calls: calls }
        }
        function item(made, name) { return findChild(made.tour, name) }
        function press(made, title) {
            const found = R.named(made.tour, title, nameOf)
            compare(found.length, 1, "one shown key is named " + title)
            made.calls.length = 0
            mouseClick(found[0])
            return made.calls.slice()
        }
        function typed(made, key) {
            made.calls.length = 0
            keyClick(key)
            return made.calls.slice()
        }

        function test_cards_data() {
            const files = "Your drives show up here like any disk. Badges on files show what's on this device."
            return [
                { tag: "0", index: 0, missing: false, title: "Files", lead: files, symbol: "sidebar.left",
                  primary: "Next", back: false },
                { tag: "0 missing", index: 0, missing: true, title: "Files",
                  lead: "Mount a drive and it appears in the Files sidebar.", symbol: "sidebar.left", primary: "Next",
                  back: false },
                { tag: "-1", index: -1, missing: false, title: "Files", lead: files, symbol: "sidebar.left",
                  primary: "Next", back: false, shownAs: 0 },
                { tag: "1 missing", index: 1, missing: true, title: "The top bar",
                  lead: "Click it to see your drives, what's uploading, and anything that needs you.",
                  symbol: "menubar.rectangle", primary: "Next", back: true },
                { tag: "2", index: 2, missing: false, title: "The window",
                  lead: "Browse your drives, keep folders offline, and find settings here.", symbol: "macwindow",
                  primary: "Next", back: true },
                { tag: "3 missing", index: 3, missing: true, title: "Eject",
                  lead: "Eject works like any disk. If a file is open, PELK DRIVE asks first. If a save is still "
                        + "landing, it pauses and finishes later. Your files stay safe.",
                  symbol: "eject", primary: "Done", back: true }
            ]
        }
        function test_cards(data) {
            const made = make({ index: data.index, missing: data.missing })
            const at = data.shownAs !== undefined ? data.shownAs : data.index
            const heading = item(made, "heading")
            compare(heading.title, data.title)
            compare(heading.lead, data.lead)
            compare(heading.Accessible.name, (at + 1) + " of 4, " + data.title)
            compare(item(made, "symbol").name, data.symbol)
            compare(item(made, "dots").Accessible.name, "Card " + (at + 1) + " of 4")
            compare(item(made, "back").visible, data.back)
            compare(item(made, "primaryKey").text, data.primary)

            // The dots: the current one 16 wide in primary ink, the others 6 wide in faint ink, 8 apart.
            const dots = item(made, "dots")
            let x = 0
            for (let i = 0; i < 4; ++i) {
                const dot = item(made, "dot" + i)
                compare(dot.width, i === at ? 16 : 6, "dot " + i)
                compare(dot.height, 6)
                compare(dot.x, x, "dot " + i)
                compare(Qt.colorEqual(dot.color, i === at ? made.tour.Environment.palette.ink
                                                          : made.tour.Environment.palette.ink4), true, "dot " + i)
                x += dot.width + 8
            }
            compare(dots.width, 16 + 3 * 6 + 3 * 8)
            // The dots stand centred under the heading, 8 below the content above them.
            const room = item(made, "dotsRoom")
            compare(dots.y, 8)
            compare(dots.x, (room.width - dots.width) / 2)

            // The card: 400 wide on the glass, centred in the space offered.
            const glass = item(made, "tourCard")
            compare(glass.width, 400)
            // Centred to the whole pixel.
            verify(Math.abs(glass.x - (stage.width - 400) / 2) <= 1, "x " + glass.x)
            verify(Math.abs(glass.y - (stage.height - glass.height) / 2) <= 1, "y " + glass.y)

            compare(press(made, data.primary), ["next"])
            compare(press(made, "Skip"), ["skip"])
            if (data.back) compare(press(made, "Back"), ["back"])
            compare(typed(made, Qt.Key_Return), ["next"])
            compare(typed(made, Qt.Key_Escape), ["skip"])
            made.calls.length = 0
            mouseClick(stage, 10, 10)
            compare(made.calls, ["skip"], "a click on the backdrop")
            made.calls.length = 0
            mouseClick(glass, 8, 8)
            compare(made.calls, [], "a click on the card is not one on the backdrop")
        }

        function test_closing_data() {
            return [{ tag: "4", index: 4 }, { tag: "7", index: 7 }]
        }
        function test_closing(data) {
            const made = make({ index: data.index, missing: true })
            const heading = item(made, "heading")
            compare(heading.title, "That is all you need.")
            compare(heading.lead, "Find this again under Support.")
            compare(item(made, "symbol").name, "checkmark")
            compare(item(made, "dotsRoom").visible, false)
            compare(item(made, "back").visible, false)
            compare(item(made, "skip").visible, false)
            compare(item(made, "primaryKey").text, "Done")
            compare(press(made, "Done"), ["skip"])
            compare(typed(made, Qt.Key_Return), ["skip"])
            compare(typed(made, Qt.Key_Escape), ["skip"])
        }

        // Hidden, it fades out and takes nothing: no key, no click.
        function test_hiddenTakesNothing() {
            const made = make({ index: 1, shown: false })
            tryCompare(made.tour, "visible", false, 60000)
            compare(typed(made, Qt.Key_Escape), [])
            mouseClick(stage, 10, 10)
            compare(made.calls, [])
        }
    }
}
