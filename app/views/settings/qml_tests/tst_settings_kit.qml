import QtQuick
import QtQuick.Layouts
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Settings

// The pieces every settings page is built of, measured: a card's title, plate and insets, a row's
// least height, its divider and its cut title, the loading bar, a name cut in the middle, the
// danger key's size, fade and press, and the page column's spacing and margins, scrolled to its end.
Item {
    id: root
    width: 600
    height: 400

    Component {
        id: cardOf
        SettingsCard {
            width: 400
            SettingsRow { objectName: "first"; title: "Open at login"; divider: true }
            SettingsRow { objectName: "second"; title: "Notifications" }
        }
    }
    Component {
        id: rowOf
        SettingsRow {
            width: 400
            Rectangle { objectName: "control"; width: 40; height: 20 }
        }
    }
    Component { id: barOf; PlaceholderBar { width: 120 } }
    Component { id: nameOf; CutName {} }
    Component { id: dangerOf; DangerKeyButton {} }
    Component {
        id: pageOf
        SettingsPageColumn {
            width: 600
            height: 400
            Rectangle { objectName: "narrow"; implicitWidth: 100; implicitHeight: 50 }
            Rectangle { implicitWidth: 100; implicitHeight: 50 }
        }
    }
    Component {
        id: filledPageOf
        SettingsPageColumn {
            width: 400
            height: 400
            SettingsCard {
                objectName: "card"
                Layout.fillWidth: true
                title: "General"
                SettingsRow {
                    objectName: "wordy"
                    title: "Open at login"
                    caption: "PELK DRIVE starts when you sign in to the computer, and shows its drives in Files."
                    Rectangle { objectName: "control"; width: 60; height: 24 }
                }
            }
            NoticeLine {
                objectName: "notice"
                Layout.fillWidth: true
                tone: "warning"
                text: "Choosing where new drives keep their files arrives in a later version. Nothing moved."
                action: "Try again"
                run: function() {}
            }
        }
    }
    Component { id: tallRowOf; Rectangle { implicitWidth: 200; implicitHeight: 100 } }
    SignalSpy { id: clicks; signalName: "clicked" }

    TestCase {
        name: "SettingsKit"
        when: windowShown

        function mapped(item, ancestor) { return item.mapToItem(ancestor, 0, 0) }
        function near(a, b) { return Math.abs(a - b) < 0.002 }
        function sameColour(a, b) { return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a) }

        function test_card_data() {
            return [{ tag: "titled", title: "General", plateY: -1 }, { tag: "untitled", title: "", plateY: 0 }]
        }
        function test_card(data) {
            const card = createTemporaryObject(cardOf, root, { title: data.title })
            verify(card)
            waitForRendering(Frame.asked(card))
            const title = findChild(card, "cardTitle")
            const plate = findChild(card, "cardPlate")
            const body = findChild(card, "cardBody")
            compare(title.visible, data.title.length > 0)
            if (data.plateY < 0) {
                compare(title.x, 4)
                compare(plate.y, title.y + title.height + 8)
                compare(title.font.weight, Font.DemiBold)
            } else {
                compare(plate.y, data.plateY)
            }
            compare(plate.radius, 12)
            compare(plate.width, card.width)
            compare(body.x, 16)
            compare(body.y, 4)
            compare(body.width, plate.width - 32)
            compare(plate.height, body.height + 8)
            // The rows stand one under the other, as wide as the plate's inside.
            const first = findChild(card, "first"), second = findChild(card, "second")
            compare(first.width, body.width)
            compare(second.y, first.y + first.height)
        }

        function test_row_data() {
            return [
                { tag: "title only", caption: "", divider: false, height: 48 },
                { tag: "with divider", caption: "", divider: true, height: 49 },
                // A title and a caption stand taller than the least: their lines, 2 between, 8 above and below.
                { tag: "caption", caption: "Starts when you sign in to the computer.", divider: false, height: -1 },
            ]
        }
        function test_row(data) {
            const row = createTemporaryObject(rowOf, root, { title: "Open at login", caption: data.caption,
                                                             divider: data.divider })
            waitForRendering(Frame.asked(row))
            const lines = findChild(row, "rowTitle").height + 2 + findChild(row, "rowCaption").height + 16
            compare(row.height, data.height < 0 ? Math.max(48, lines) : data.height)
            const divider = findChild(row, "rowDivider")
            compare(divider.visible, data.divider)
            if (data.divider) {
                compare(divider.height, 1)
                compare(divider.width, row.width)
                compare(divider.y + divider.height, row.height)
            }
            compare(findChild(row, "rowCaption").visible, data.caption.length > 0)
            // The control sits on the trailing edge, centred in the row's line.
            const control = findChild(row, "control")
            const at = mapped(control, row)
            compare(at.x + control.width, row.width)
            compare(Math.round(at.y + control.height / 2), Math.round((row.height - (data.divider ? 1 : 0)) / 2))
        }

        function test_rowGrowsWithAWrappedCaption() {
            const row = createTemporaryObject(rowOf, root, {
                title: "Keep files on", width: 200,
                caption: "Choosing where new drives keep their files arrives in a later version. Nothing moved." })
            waitForRendering(Frame.asked(row))
            const caption = findChild(row, "rowCaption")
            verify(caption.lineCount > 1)
            verify(row.height > 48)
            compare(row.height, findChild(row, "rowTitle").height + 2 + caption.height + 16)
        }

        function test_rowTitleIsCutInTheMiddle() {
            const longName = "A drive whose name runs on far longer than any row could ever hold on one line.mov"
            const row = createTemporaryObject(rowOf, root, { title: longName, width: 200 })
            waitForRendering(Frame.asked(row))
            const title = findChild(row, "rowTitle")
            compare(title.elide, Text.ElideMiddle)
            compare(title.lineCount, 1)
            verify(title.truncated)
            // Clear of the control by the row's 12 and the spacer's 8 at least.
            verify(mapped(title, row).x + title.width <= mapped(findChild(row, "control"), row).x - 20)
        }

        function test_placeholderBar() {
            const bar = createTemporaryObject(barOf, root)
            compare(bar.height, 8)
            compare(bar.width, 120)
            compare(bar.radius, 4)
            compare(bar.Accessible.name, "Loading")
            verify(sameColour(bar.color, bar.Environment.palette.quietFillStrong))
        }

        function test_cutName_data() {
            return [
                { tag: "fits", text: "Cut 3.mov", width: 300, truncated: false },
                { tag: "cut", text: "Interview with the production designer, second take, graded.mov", width: 120,
                  truncated: true },
            ]
        }
        function test_cutName(data) {
            const name = createTemporaryObject(nameOf, root, { text: data.text, width: data.width })
            waitForRendering(Frame.asked(name))
            compare(name.elide, Text.ElideMiddle)
            compare(name.lineCount, 1)
            compare(name.truncated, data.truncated)
            compare(name.Accessible.name, data.text)
            const tip = findChild(name, "cutNameTip")
            compare(tip.text, data.text)
            // Hovered, only a name that is cut shows itself whole in a tip.
            mouseMove(name, 10, name.height / 2)
            if (data.truncated) tryVerify(() => tip.shown, 5000)
            else { waitForRendering(Frame.asked(name)); verify(!tip.shown) }
            mouseMove(root, 0, 0)
        }

        function test_dangerKeySize_data() {
            return [
                { tag: "no label", text: "", least: true },
                { tag: "label", text: "Retire this drive…", least: false },
            ]
        }
        function test_dangerKeySize(data) {
            const key = createTemporaryObject(dangerOf, root, { text: data.text })
            verify(key.width >= 28)
            verify(key.height >= 28)
            if (data.least) compare(key.width, 28)
            else compare(key.width, Math.ceil(key.contentItem.implicitWidth + 24))
            const plate = findChild(key, "dangerPlate")
            compare(plate.radius, 8)
            compare(plate.border.width, 1)
            const p = key.Environment.palette
            verify(sameColour(plate.color, p.destructiveSurface))
            verify(sameColour(plate.border.color, p.destructiveBorder))
            verify(sameColour(key.contentItem.color, p.destructiveText))
        }

        function test_dangerKeyLooks_data() {
            return [
                { tag: "rest", enabled: true, shown: Environment.NoInteraction, reduce: false,
                  opacity: 1, scale: 1, ring: 0 },
                { tag: "disabled", enabled: false, shown: Environment.NoInteraction, reduce: false,
                  opacity: 0.6, scale: 1, ring: 0 },
                { tag: "pressed", enabled: true, shown: Environment.Pressed, reduce: false,
                  opacity: 1, scale: 0.98, ring: 0 },
                { tag: "pressed, reduce motion", enabled: true, shown: Environment.Pressed, reduce: true,
                  opacity: 1, scale: 1, ring: 0 },
                { tag: "pressed, disabled", enabled: false, shown: Environment.Pressed, reduce: false,
                  opacity: 0.6, scale: 1, ring: 0 },
                { tag: "focused", enabled: true, shown: Environment.Focused, reduce: false,
                  opacity: 1, scale: 1, ring: 1 },
                { tag: "focused, disabled", enabled: false, shown: Environment.Focused, reduce: false,
                  opacity: 0.6, scale: 1, ring: 0 },
            ]
        }
        function test_dangerKeyLooks(data) {
            const key = createTemporaryObject(dangerOf, root, { text: "Remove", enabled: data.enabled })
            key.Environment.reduceMotion = data.reduce
            key.Environment.interactionShown = data.shown
            compare(key.opacity, data.opacity)
            tryCompare(key, "scale", data.scale)
            tryCompare(findChild(key, "ring").children[0], "opacity", data.ring)
        }

        function test_dangerKeyHoverBrightness_data() {
            return [
                { tag: "light", appearance: Environment.Light, brightness: -0.03 },
                { tag: "dark", appearance: Environment.Dark, brightness: 0.06 },
            ]
        }
        function test_dangerKeyHoverBrightness(data) {
            const key = createTemporaryObject(dangerOf, root, { text: "Remove" })
            key.Environment.appearance = data.appearance
            key.Environment.reduceMotion = true
            key.Environment.interactionShown = Environment.Hover
            compare(key.brightness, data.brightness)
            // Pressed wins over hover: no lightening under a finger.
            key.Environment.interactionShown = Environment.Pressed
            compare(key.brightness, 0)
        }

        function test_dangerKeyPressedByMouse() {
            const key = createTemporaryObject(dangerOf, root, { text: "Remove" })
            key.Environment.reduceMotion = true
            clicks.clear()
            clicks.target = key
            mousePress(key)
            compare(key.scale, 1)
            key.Environment.reduceMotion = false
            tryCompare(key, "scale", 0.98)
            mouseRelease(key)
            compare(clicks.count, 1)
            tryCompare(key, "scale", 1)
        }

        function test_pageColumn() {
            const page = createTemporaryObject(pageOf, root)
            waitForRendering(Frame.asked(page))
            const column = page.column
            compare(column.spacing, 24)
            compare(column.x, 8)
            compare(column.y, 16)
            compare(column.width, page.width - 16)
            // Content narrower than the window keeps to the leading edge, 8 in.
            const narrow = findChild(page, "narrow")
            compare(mapped(narrow, page).x, 8)
            compare(narrow.width, 100)
            compare(column.children[1].y, narrow.height + 24)
            compare(page.contentHeight, column.height + 16 + 88)
        }

        // Long words wrap inside the column instead of pushing the card and its controls past it.
        function test_wordyContentKeepsInsideTheColumn() {
            const page = createTemporaryObject(filledPageOf, root)
            waitForRendering(Frame.asked(page))
            const card = findChild(page, "card")
            compare(card.width, page.column.width)
            const control = findChild(page, "control")
            compare(mapped(control, page).x + control.width, 8 + page.column.width - 16)
            verify(findChild(page, "wordy").height > 48)
            const notice = findChild(page, "notice")
            compare(notice.width, page.column.width)
        }

        function test_aTallPageScrollsToItsLastRow() {
            const page = createTemporaryObject(pageOf, root)
            const rows = []
            for (let i = 0; i < 8; ++i) rows.push(createTemporaryObject(tallRowOf, page.column))
            waitForRendering(Frame.asked(page))
            verify(page.contentHeight > page.height)
            const last = rows[rows.length - 1]
            // Beyond the window before scrolling.
            verify(mapped(last, page).y + last.height > page.height)
            page.contentY = page.contentHeight - page.height
            compare(mapped(last, page).y + last.height, page.height - 88)
        }
    }
}
