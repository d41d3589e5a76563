import QtQuick
import QtTest
import Pelk.Design
import Pelk.Share

// The status tag of each life in the same 64 by 20 frame: a live one filled without a border, the
// others outlined without a fill, the word centred and read out.
TestCase {
    id: test
    name: "LifeTag"
    width: 200
    height: 100
    visible: true
    when: windowShown

    Component {
        id: tagOf
        LifeTag {}
    }

    function findNamed(item, name) {
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found) return found
        }
        return null
    }

    function test_lives_data() {
        return [
            { tag: "live", life: "live", word: "Live", filled: true },
            { tag: "turnedOff", life: "turnedOff", word: "Off", filled: false },
            { tag: "expired", life: "expired", word: "Expired", filled: false },
            { tag: "removed", life: "removed", word: "Removed", filled: false },
        ]
    }

    function test_lives(data) {
        const tag = createTemporaryObject(tagOf, test, { life: data.life })
        verify(tag)
        compare(tag.width, 64)
        compare(tag.height, 20)
        const pill = findNamed(tag, "pill")
        const word = findNamed(tag, "word")
        compare(pill.width, 64)
        compare(pill.height, 20)
        compare(pill.radius, 6)
        compare(word.text, data.word)
        compare(tag.Accessible.name, data.word)
        // Centred in the frame.
        fuzzyCompare(word.x + word.width / 2, 32, 0.5)
        fuzzyCompare(word.y + word.height / 2, 10, 0.5)
        // Compared as written (#rrggbb, #aarrggbb): the text's colour is kept at 8 bits a channel.
        const palette = tag.Environment.palette
        if (data.filled) {
            compare(String(pill.color), String(palette.quietFillStrong))
            compare(pill.border.width, 0)
            compare(String(word.color), String(palette.ink))
        } else {
            compare(pill.color.a, 0)
            compare(pill.border.width, 1)
            compare(String(pill.border.color), String(palette.edgeStrong))
            compare(String(word.color), String(palette.ink3))
        }
        verify(word.implicitWidth <= 64)
    }
}
