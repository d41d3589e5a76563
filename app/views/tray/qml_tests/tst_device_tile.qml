import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Tray

// A device card's name line: the name is shown whole when the card has room for it, beside the
// "This device" tag, however the card's width, name and tag arrived; only a name wider than the
// card is shortened, and then it keeps to the card.
Item {
    id: root
    width: 800
    height: 600

    Component {
        id: maker
        DeviceTile { lineText: "Active now"; hasRemove: true }
    }

    // A shelf over a list that is read again, as the devices panel's is: tiles kept by id and
    // updated in place.
    Component {
        id: shelfMaker
        DeviceShelf {
            id: shelf
            property var values: []
            width: 720
            title: "Your devices"
            count: values.length
            Repeater {
                model: KeyedList { values: shelf.values }
                delegate: DeviceTile {
                    required property var value
                    objectName: "tile:" + value.id
                    width: shelf.tileWidth
                    name: value.name
                    thisDevice: value.thisDevice
                    lineText: value.line
                    hasRemove: true
                }
            }
        }
    }

    TestCase {
        name: "DeviceTile"
        when: windowShown

        function nameOf(tile) { return findChild(tile, "tileName") }
        function tagOf(tile) { return findChild(tile, "thisDeviceTag") }

        // Each case reaches the same end (a card 352 wide named `name`) by a different road.
        function test_the_name_shows_whole_data() {
            return [
                { tag: "made wide", steps: [{ width: 352, name: "vm", thisDevice: true }] },
                { tag: "width after the name", steps: [{ width: 0, name: "vm", thisDevice: true }, { width: 352 }] },
                { tag: "name after an empty one", steps: [{ width: 352, name: "", thisDevice: true }, { name: "vm" }] },
                { tag: "tag after the name", steps: [{ width: 352, name: "vm" }, { thisDevice: true }] },
                { tag: "longer name in place", steps: [{ width: 352, name: "vm" }, { name: "Studio laptop" }] },
                { tag: "hidden while named", steps: [{ visible: false, width: 352, name: "vm", thisDevice: true },
                                                     { visible: true }] },
                { tag: "renamed while hidden", steps: [{ width: 352, name: "vm", thisDevice: true }, { visible: false },
                                                       { name: "Studio laptop" }, { visible: true }] },
                { tag: "narrow then wide", steps: [{ width: 40, name: "Studio laptop" }, { width: 352 }] },
            ]
        }
        function test_the_name_shows_whole(data) {
            const tile = createTemporaryObject(maker, root)
            verify(tile)
            for (const step of data.steps) {
                for (const key in step) tile[key] = step[key]
                waitForRendering(Frame.asked(tile))
            }
            const name = nameOf(tile)
            verify(name.visible)
            verify(name.text.length > 0)
            verify(!name.truncated, "the name is shortened: " + name.width + " of " + name.implicitWidth)
            verify(name.width >= name.implicitWidth - 0.5)
            // The line sits in the middle of the card, the tag after the name.
            const row = findChild(tile, "nameRow")
            const left = row.mapToItem(tile, 0, 0).x
            fuzzyCompare(left + row.width / 2, tile.width / 2, 1)
            if (tile.thisDevice) {
                const tag = tagOf(tile)
                verify(tag.visible)
                verify(tag.mapToItem(tile, 0, 0).x >= name.mapToItem(tile, 0, 0).x + name.width)
            }
        }

        function test_names_stay_whole_as_the_list_grows() {
            const me = { id: "me", name: "vm", thisDevice: true, line: "Active now" }
            const laptop = { id: "b", name: "Studio laptop", thisDevice: false, line: "Laptop \u00b7 Signed out" }
            const suite = { id: "c", name: "Edit suite", thisDevice: false, line: "Signed out" }
            const shelf = createTemporaryObject(shelfMaker, root, { values: [me] })
            verify(shelf)
            waitForRendering(Frame.asked(shelf))
            shelf.values = [Object.assign({}, me, { line: "Active now" }), laptop]
            waitForRendering(Frame.asked(shelf))
            shelf.values = [me, laptop, suite]
            waitForRendering(Frame.asked(shelf))
            for (const id of ["me", "b", "c"]) {
                const tile = findChild(shelf, "tile:" + id)
                verify(tile, id)
                const name = nameOf(tile)
                verify(!name.truncated && name.width >= name.implicitWidth - 0.5,
                       id + ": " + name.text + " " + name.width + " of " + name.implicitWidth)
            }
        }

        function test_a_name_wider_than_the_card_keeps_to_it() {
            const tile = createTemporaryObject(maker, root, { width: 200, thisDevice: true,
                                                               name: "A very long name for a computer in the studio" })
            verify(tile)
            waitForRendering(Frame.asked(tile))
            const name = nameOf(tile)
            verify(name.truncated)
            const row = findChild(tile, "nameRow")
            verify(row.mapToItem(tile, 0, 0).x >= 16 - 0.5)
            verify(row.mapToItem(tile, 0, 0).x + row.width <= tile.width - 16 + 0.5)
        }
    }
}
