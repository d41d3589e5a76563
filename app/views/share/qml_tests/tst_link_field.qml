import QtQuick
import QtTest
import Pelk.Design
import Pelk.Share

// The address well and its copy key: the well takes the width the key leaves, 8 from it, at least
// 32 high, the key follows the address without a gap and a long address is cut at the well's edge;
// the key's words, symbol and style follow `copied`, and a disabled key copies nothing while the
// address stays selectable.
TestCase {
    id: test
    name: "LinkField"
    width: 600
    height: 200
    visible: true
    when: windowShown

    Component {
        id: fieldOf
        LinkField { width: 480 }
    }
    SignalSpy { id: copies; signalName: "copy" }

    function findNamed(item, name) {
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found) return found
        }
        return null
    }

    function make(props) {
        const field = createTemporaryObject(fieldOf, test, props)
        verify(field)
        copies.clear()
        copies.target = field
        waitForRendering(field)
        return field
    }

    function test_layout() {
        const field = make({ url: "https://links.example/s/", key: "Q7x2k9" })
        const address = findNamed(field, "address")
        const copyKey = findNamed(field, "copyKey")
        const url = findNamed(field, "url")
        const key = findNamed(field, "key")
        verify(address.height >= 32)
        compare(address.x, 0)
        compare(copyKey.x - (address.x + address.width), 8)
        compare(copyKey.x + copyKey.width, field.width)
        // Centred on one another.
        fuzzyCompare(address.y + address.height / 2, copyKey.y + copyKey.height / 2, 0.5)
        // The key part runs on from the address with no gap, 12 in from the well's side.
        compare(key.x, url.x + url.width)
        compare(url.mapToItem(address, 0, 0).x, 12)
        compare(String(url.color), String(field.Environment.palette.ink))
        compare(String(key.color), String(field.Environment.palette.ink3))
        compare(url.text, "https://links.example/s/")
        compare(key.text, "Q7x2k9")
    }

    function test_longAddressIsCutToTheWell() {
        const field = make({ url: "https://links.example/s/" + "a".repeat(300), key: "Q7x2k9" })
        const address = findNamed(field, "address")
        const copyKey = findNamed(field, "copyKey")
        const url = findNamed(field, "url")
        verify(url.width > address.width)
        verify(url.parent.parent.clip)
        compare(url.parent.parent.width, address.width - 24)
        // One line: the well keeps its least height, and the key keeps its place.
        compare(address.height, Math.max(32, url.implicitHeight))
        compare(copyKey.x + copyKey.width, field.width)
        compare(copyKey.x - (address.x + address.width), 8)
    }

    function test_copyKey_data() {
        return [
            { tag: "not copied", copied: false, title: "Copy link", symbol: "doc.on.doc", prominent: true },
            { tag: "copied", copied: true, title: "Copied", symbol: "checkmark", prominent: false },
        ]
    }

    function test_copyKey(data) {
        const field = make({ url: "https://links.example/s/", key: "Q7x2k9", copied: data.copied })
        const copyKey = findNamed(field, "copyKey")
        compare(copyKey.title, data.title)
        compare(copyKey.symbol, data.symbol)
        compare(copyKey.prominent, data.prominent)
        mouseClick(copyKey)
        compare(copies.count, 1)
    }

    function test_disabledKeyLeavesTheAddressSelectable() {
        const field = make({ url: "https://links.example/s/", key: "Q7x2k9", copyEnabled: false })
        const copyKey = findNamed(field, "copyKey")
        const url = findNamed(field, "url")
        verify(!copyKey.enabled)
        mouseClick(copyKey)
        compare(copies.count, 0)
        verify(url.enabled)
        verify(url.selectByMouse)
        mouseDrag(url, 2, url.height / 2, url.width - 4, 0)
        verify(url.selectedText.length > 0)
    }
}
