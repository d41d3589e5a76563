import QtQuick
import QtTest
import Pelk.Mounting

Item {
    width: 400
    height: 200

    DriveColourMark { id: pitch; colour: "pitch" }
    DriveColourMark { id: again; colour: "pitch"; x: 80 }
    DriveColourMark { id: copper; colour: "Burnt-Copper"; x: 160 }
    DriveColourMark { id: none; colour: "turquoise"; x: 240 }

    TestCase {
        name: "DriveColours"
        when: windowShown

        function test_imagesLoadAt64Points() {
            for (const mark of [pitch, again, copper]) {
                tryCompare(mark, "status", Image.Ready)
                compare(mark.width, 64)
                compare(mark.height, 64)
                compare(mark.sourceSize.width, 64)
            }
            compare(String(pitch.source), "image://drivecolour/pitch")
        }

        function test_anUnknownColourShowsNothing() {
            compare(String(none.source), "")
            compare(none.status, Image.Null)
        }
    }
}
