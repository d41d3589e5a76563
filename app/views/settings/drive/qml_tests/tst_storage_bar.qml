import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// The storage bar's geometry (the band, the strip, the marker kept inside it), a drag that sets the
// limit on every move and commits once at its release, the arrows that step it or pass on, and
// only the trough while measuring.
Item {
    id: root
    width: 600
    height: 200
    Environment.motionStill: true

    readonly property real gb: 1000000000
    property int commits: 0
    property int passedOn: 0
    Keys.onLeftPressed: passedOn += 1
    Keys.onRightPressed: passedOn += 1

    Component {
        id: barOf
        StorageBar {
            width: 500
            commit: () => root.commits += 1
        }
    }

    TestCase {
        name: "StorageBar"
        when: windowShown

        // A cache of 100 GB and 400 GB free: a point a GB on a 500-wide strip.
        function modelOf(limitGB, fields) {
            const f = Object.assign({ used: 100 * root.gb, free: 400 * root.gb }, fields || {})
            return DriveSamples.drive(f).storage(limitGB)
        }
        function make(props) {
            root.commits = 0
            root.passedOn = 0
            const bar = createTemporaryObject(barOf, root, props)
            verify(bar)
            waitForRendering(Frame.asked(bar))
            return bar
        }
        function named(item, name) {
            if (item.objectName === name) return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = named(item.children[i], name)
                if (found) return found
            }
            return null
        }

        function test_theBandTheStripAndTheMarker_data() {
            return [
                { tag: "the limit inside", limit: 250, markerX: 248 },
                { tag: "the limit at the start", limit: 0.0001, markerX: 0 },
                { tag: "the limit at the end", limit: 5000, markerX: 496 },
            ]
        }
        function test_theBandTheStripAndTheMarker(data) {
            const bar = make({ model: modelOf(data.limit), editable: true, maxGB: 500, gb: 100 })
            compare(bar.height, 36)
            compare(bar.strip.height, 20)
            compare(bar.strip.y, 8)
            compare(bar.marker.width, 4)
            compare(bar.marker.height, 28)
            compare(bar.marker.mapToItem(bar, 0, 0).y, 4)
            verify(bar.marker.visible)
            fuzzyCompare(bar.marker.x, data.markerX, 0.5)
            verify(bar.marker.x >= 0 && bar.marker.x <= bar.strip.width - 4)
        }

        function test_noLimitNoMarker() {
            const bar = make({ model: modelOf(null), editable: true, maxGB: 500, gb: 100 })
            verify(!bar.marker.visible)
        }

        function test_measuringShowsOnlyTheTrough() {
            const bar = make({ model: modelOf(200), measuring: true, editable: false, maxGB: 500, gb: 200 })
            verify(!named(bar, "segments").visible)
            verify(!bar.marker.visible)
            compare(bar.Accessible.description,
                    "0 bytes kept offline, 0 bytes waiting to upload, 100 GB cache, limit 200 GB, 400 GB free")
        }

        function test_aDragSetsTheLimitAndCommitsOnceAtItsRelease() {
            const bar = make({ model: modelOf(200), editable: true, maxGB: 500, gb: 200 })
            mousePress(bar, 150, 18)
            compare(bar.gb, 150)
            mouseMove(bar, 254, 18)
            compare(bar.gb, 250)
            mouseMove(bar, 900, 18)
            compare(bar.gb, 500)
            compare(root.commits, 0)
            mouseRelease(bar, 900, 18)
            compare(root.commits, 1)
        }

        function test_notEditableTakesNoDrag() {
            const bar = make({ model: modelOf(200), editable: false, maxGB: 500, gb: 200 })
            mouseClick(bar, 300, 18)
            compare(bar.gb, 200)
            compare(root.commits, 0)
        }

        function test_theArrowsStepOrPassOn_data() {
            return [
                { tag: "editable, left", editable: true, key: Qt.Key_Left, gb: 10, commits: 1, passedOn: 0 },
                { tag: "editable, right", editable: true, key: Qt.Key_Right, gb: 25, commits: 1, passedOn: 0 },
                { tag: "not editable, left", editable: false, key: Qt.Key_Left, gb: 15, commits: 0, passedOn: 1 },
                { tag: "not editable, right", editable: false, key: Qt.Key_Right, gb: 15, commits: 0, passedOn: 1 },
            ]
        }
        function test_theArrowsStepOrPassOn(data) {
            root.forceActiveFocus()
            const bar = make({ model: modelOf(200), editable: data.editable, maxGB: 100, gb: 15 })
            bar.forceActiveFocus()
            keyClick(data.key)
            compare(bar.gb, data.gb)
            compare(root.commits, data.commits)
            compare(root.passedOn, data.passedOn)
        }

        function test_aScreenReadersSteps() {
            const bar = make({ model: modelOf(200), editable: true, maxGB: 100, gb: 15 })
            bar.Accessible.increaseAction()
            compare(bar.gb, 25)
            bar.Accessible.decreaseAction()
            bar.Accessible.decreaseAction()
            compare(bar.gb, 10)
            compare(root.commits, 3)
        }
    }
}
