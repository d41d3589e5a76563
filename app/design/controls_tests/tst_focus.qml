import QtQuick
import QtQuick.Controls
import QtTest
import Pelk.Design

Item {
    id: stage
    width: 400
    height: 300

    Component {
        id: fieldMaker
        Item {
            width: 160
            height: 28
            property alias outline: outline
            FieldFocus { id: outline }
        }
    }
    Component { id: textFieldMaker; TextField { width: 160; height: 28 } }
    Component { id: quietFieldMaker; TextField { width: 160; height: 28; ControlStyle.noFocusEffect: true } }
    Component { id: roundedFieldMaker; RoundedField { width: 160; placeholderText: "Code" } }
    Component {
        id: hoverMaker
        Rectangle {
            width: 100
            height: 40
            property alias pointer: pointer
            PointerCursor { id: pointer }
        }
    }

    TestCase {
        name: "Focus"
        when: windowShown

        function make(component, props) {
            const item = createTemporaryObject(component, stage, props)
            verify(item)
            return item
        }
        function near(a, b) { return Math.abs(a - b) < 1 / 255 }

        function test_fieldFocus_data() {
            return [
                { tag: "rounded", radius: 8, contrast: false, drawnRadius: 8, alpha: 0.5 },
                { tag: "capsule", radius: Tokens.metrics.capsule, contrast: false, drawnRadius: 14, alpha: 0.5 },
                { tag: "rounded, increased contrast", radius: 8, contrast: true, drawnRadius: 8, alpha: 1 },
            ]
        }
        // The field's own shape, 1 wide inside its edge, in focusColor; on and off in the same frame.
        function test_fieldFocus(data) {
            const field = make(fieldMaker, { x: 20, y: 30 })
            field.Environment.increaseContrast = data.contrast
            field.outline.radius = data.radius
            const stroke = findChild(field.outline, "stroke")
            const r = stroke.mapToItem(field, 0, 0, stroke.width, stroke.height)
            compare(Qt.rect(r.x, r.y, r.width, r.height), Qt.rect(0, 0, 160, 28))
            compare(stroke.radius, data.drawnRadius)
            compare(stroke.border.width, 1)
            const want = field.Environment.palette.focusColor
            verify(near(stroke.border.color.r, want.r) && near(stroke.border.color.a, data.alpha))
            compare(stroke.opacity, 0)
            field.outline.on = true
            compare(stroke.opacity, 1)   // no frame has passed
            field.outline.on = false
            compare(stroke.opacity, 0)
            verify(!field.outline.enabled)  // takes no clicks
        }

        // What the style draws around a text field, as pixels: the band 3 deep inside its edge,
        // where its frame and the frame's inner lines lie. The caret is kept out of the picture.
        function frame(field) {
            field.cursorVisible = false
            const image = grabImage(field)
            const band = []
            for (let d = 0; d < 3; ++d) {
                for (let x = 0; x < field.width; ++x) band.push(String(image.pixel(x, d)), String(image.pixel(x, field.height - 1 - d)))
                for (let y = 0; y < field.height; ++y) band.push(String(image.pixel(d, y)), String(image.pixel(field.width - 1 - d, y)))
            }
            return band.join(" ")
        }
        function test_noFocusEffect_data() {
            return [
                { tag: "set on a made field", maker: textFieldMaker, setLater: true },
                { tag: "declared with the field", maker: quietFieldMaker, setLater: false },
            ]
        }
        function test_noFocusEffect(data) {
            const plain = make(textFieldMaker, { x: 10, y: 10 })
            const quiet = make(data.maker, { x: 10, y: 60 })
            if (data.setLater) quiet.ControlStyle.noFocusEffect = true
            const rest = frame(plain)
            compare(frame(quiet), rest)
            plain.forceActiveFocus()
            verify(frame(plain) !== rest, "the style should draw a frame on a focused field")
            quiet.forceActiveFocus()
            verify(quiet.activeFocus)
            compare(frame(quiet), rest)
            plain.forceActiveFocus()
            compare(frame(quiet), rest)   // and gives its own look back as focus leaves
            quiet.ControlStyle.noFocusEffect = false
            quiet.forceActiveFocus()
            verify(frame(quiet) !== rest)
        }

        // The rounded field takes focus and keeps its look: no frame of its own, none of a style's.
        function test_roundedFieldDrawsNoFocusEffect() {
            const field = make(roundedFieldMaker, { x: 10, y: 10 })
            compare(field.height, 28)
            const rest = frame(field)
            field.forceActiveFocus(Qt.TabFocusReason)
            verify(field.activeFocus)
            compare(frame(field), rest)
        }

        // The placeholder shows in ink3 while the field is empty, and goes as it is typed in.
        function test_roundedFieldPlaceholder() {
            const field = make(roundedFieldMaker, { x: 10, y: 10 })
            const placeholder = findChild(field, "placeholder")
            verify(placeholder.visible)
            compare(placeholder.text, "Code")
            const want = field.Environment.palette.ink3
            verify(near(placeholder.color.r, want.r) && near(placeholder.color.g, want.g) && near(placeholder.color.b, want.b))
            field.forceActiveFocus()
            keyClick(Qt.Key_A)
            compare(field.text, "a")
            verify(!placeholder.visible)
        }

        // noFocusEffect on a button keeps keyboard focus but not the style's ring.
        function test_noFocusEffectOnAButton() {
            const button = createTemporaryQmlObject("import QtQuick.Controls; Button { text: 'Go' }", stage)
            button.ControlStyle.noFocusEffect = true
            button.forceActiveFocus(Qt.TabFocusReason)
            verify(button.activeFocus)
            compare(button.visualFocus, false)
        }

        function test_pointerCursor_data() {
            return [
                { tag: "enter while active", active: true, change: null, cursor: Qt.PointingHandCursor },
                { tag: "enter while inactive", active: false, change: null, cursor: Qt.ArrowCursor },
                { tag: "turns active inside", active: false, change: true, cursor: Qt.PointingHandCursor },
                { tag: "turns inactive inside", active: true, change: false, cursor: Qt.ArrowCursor },
            ]
        }
        function test_pointerCursor(data) {
            const area = make(hoverMaker, { x: 100, y: 100 })
            area.pointer.active = data.active
            compare(area.pointer.inside, false)
            mouseMove(area, 10, 10)
            mouseMove(area, 20, 10)
            compare(area.pointer.inside, true)
            if (data.change !== null) area.pointer.active = data.change
            compare(windowCursor.shapeOver(area), data.cursor)
            mouseMove(stage, 5, 5)
            compare(area.pointer.inside, false)
            compare(windowCursor.shapeOver(area), Qt.ArrowCursor)
        }

        // Outside, a change of `active` does nothing; hidden while inside, the arrow comes back.
        function test_pointerCursorOutsideAndGone() {
            const area = make(hoverMaker, { x: 100, y: 100 })
            mouseMove(stage, 5, 5)
            area.pointer.active = false
            area.pointer.active = true
            compare(windowCursor.shapeOver(area), Qt.ArrowCursor)
            mouseMove(area, 10, 10)
            compare(windowCursor.shapeOver(area), Qt.PointingHandCursor)
            area.visible = false
            compare(area.pointer.inside, false)
            compare(windowCursor.shapeOver(stage), Qt.ArrowCursor)
            area.visible = true
            mouseMove(area, 12, 12)
            compare(windowCursor.shapeOver(area), Qt.PointingHandCursor)
            area.destroy()
            wait(0)
            compare(windowCursor.shapeOver(stage), Qt.ArrowCursor)
        }
    }
}
