import QtQuick
import QtQuick.Controls.Basic as Basic
import Qt5Compat.GraphicalEffects
import Pelk.Design
import Pelk.Tray

// The palette: a search field over the results grouped by drive (or the places opened last), and
// a footer of keyboard hints, 640 wide on glass of 16-point corners (square when `composited` is
// false: with no compositor the window's transparent corners show black). It reads only its inputs and
// reports what the person does: `open(row)` with a row of the flattened list, `close()`,
// `exited()` once its exit has ended, and edits of the query and the selection.
// The keyboard stays in the field: Return opens the selected row, the arrows move the selection
// round the list, Escape closes. Shown, it is sharp and whole; hidden it fades, and with motion
// allowed it also blurs (6) and shrinks to 0.97; with motionStill it is always drawn whole.
Item {
    id: view
    property string query
    // [{title, items: [{row, id, name, detail, isFolder, badge, drive}]}]
    property var sections: []
    property string note
    property bool searching: false
    property bool nothing: false
    property int selection: 0
    property string hotkeyText: "Ctrl+Shift+Space"
    property bool presented: false
    property bool shown: false
    property bool composited: true

    signal queryEdited(string text)
    signal selectionPicked(int index)
    signal open(int index)
    signal close()
    signal exited()

    readonly property var palette_: Environment.palette
    readonly property bool still: Environment.motionStill
    readonly property bool reduceMotion: Environment.reduceMotion
    readonly property int rowCount: {
        let n = 0
        for (let i = 0; i < sections.length; ++i) n += sections[i].items.length
        return n
    }
    readonly property alias field: field
    readonly property alias results: results

    // The pose's values.
    readonly property real poseOpacity: shown || still ? 1 : 0
    readonly property real poseBlur: shown || still || reduceMotion ? 0 : 6
    readonly property real poseScale: shown || still || reduceMotion ? 1 : 0.97

    implicitWidth: 640
    implicitHeight: stack.implicitHeight

    function move(step) {
        if (rowCount === 0) return
        selectionPicked((selection + step + rowCount) % rowCount)
    }
    function submit() {
        if (selection >= 0 && selection < rowCount) open(selection)
    }
    function appear() {
        field.forceActiveFocus()
        if (presented) view.shown = true
    }
    onPresentedChanged: {
        if (presented) {
            exitRun.stop()
            field.forceActiveFocus()
            view.shown = true
        } else {
            view.shown = false
            exitRun.restart()
        }
    }
    Component.onCompleted: appear()
    onSelectionChanged: results.reveal(selection)

    // The exit's end, when the fade has run out (at once when nothing moves).
    Timer {
        id: exitRun
        interval: view.still ? 0 : 120
        onTriggered: view.exited()
    }
    property real opacity_: poseOpacity
    property real blur_: poseBlur
    property real scale_: poseScale
    Behavior on opacity_ { enabled: !view.still; NumberAnimation { duration: view.shown ? 280 : 120; easing.type: view.shown ? Easing.OutCubic : Easing.BezierSpline; easing.bezierCurve: [0.3, 0, 0.8, 0.15, 1, 1] } }
    Behavior on blur_ { enabled: !view.still; NumberAnimation { duration: view.shown ? 280 : 120 } }
    Behavior on scale_ { enabled: !view.still; NumberAnimation { duration: view.shown ? 280 : 120; easing.type: Easing.OutCubic } }

    Item {
        id: pane
        objectName: "pane"
        width: view.width
        height: stack.implicitHeight
        opacity: view.opacity_
        scale: view.scale_
        layer.enabled: view.blur_ > 0
        layer.effect: FastBlur { radius: view.blur_; transparentBorder: true }

        FluidGlass {
            anchors.fill: parent
            objectName: "glass"
            radius: view.composited ? 16 : 0
            blending: FluidGlass.BehindWindow
            // The glass draws its own fill: with no compositor behind the window a translucent
            // tint would show black.
            Rectangle { anchors.fill: parent; color: view.palette_.surfaceRaised }

            Column {
                id: stack
                width: parent.width

                Item {
                    objectName: "searchRow"
                    width: parent.width
                    height: 56
                    Row {
                        x: 16
                        width: parent.width - 32
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            name: "magnifyingglass"
                            color: view.palette_.ink3
                        }
                        Basic.TextField {
                            id: field
                            objectName: "field"
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 20 - 12 - escCap.width - 12 - (spinner.visible ? spinner.width + 12 : 0)
                            background: null
                            padding: 0
                            text: view.query
                            placeholderText: "Search folders and files"
                            // The placeholder is the field's label; a screen reader names the field by it.
                            Accessible.name: placeholderText
                            placeholderTextColor: view.palette_.ink3
                            font: Tokens.textStyle("title3")
                            color: view.palette_.ink
                            onTextEdited: view.queryEdited(text)
                            onAccepted: view.submit()
                            Keys.onPressed: function(event) {
                                if (event.key === Qt.Key_Down) { view.move(1); event.accepted = true }
                                else if (event.key === Qt.Key_Up) { view.move(-1); event.accepted = true }
                                else if (event.key === Qt.Key_Escape) { view.close(); event.accepted = true }
                            }
                        }
                        Spinner {
                            id: spinner
                            objectName: "spinner"
                            visible: view.searching
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        KeyCap { id: escCap; text: "esc"; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
                Rectangle { width: parent.width; height: 1; color: view.palette_.edge }

                Flickable {
                    id: results
                    objectName: "results"
                    width: parent.width
                    height: Math.min(440, list.implicitHeight)
                    contentHeight: list.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Basic.ScrollBar.vertical: Basic.ScrollBar { policy: results.contentHeight > results.height ? Basic.ScrollBar.AsNeeded : Basic.ScrollBar.AlwaysOff }

                    // Scrolls the row into view, only as far as needed and at once.
                    function reveal(index) {
                        const item = list.rowItem(index)
                        if (!item) return
                        const top = item.mapToItem(list, 0, 0).y
                        if (top < contentY) contentY = top
                        else if (top + item.height > contentY + height) contentY = top + item.height - height
                    }

                    Column {
                        id: list
                        width: results.width
                        padding: 8
                        readonly property real inner: width - 16
                        function rowItem(index) {
                            for (let s = 0; s < blocks.count; ++s) {
                                const block = blocks.itemAt(s)
                                if (block && block.holds(index)) return block.rowAt(index)
                            }
                            return null
                        }

                        Text {
                            objectName: "note"
                            visible: view.note !== ""
                            width: list.inner
                            leftPadding: 12
                            rightPadding: 12
                            topPadding: 8
                            bottomPadding: 8
                            text: view.note
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            wrapMode: Text.Wrap
                            font: Tokens.textStyle("callout")
                            color: view.palette_.ink2
                        }
                        Loader {
                            objectName: "nothing"
                            active: view.nothing
                            visible: active
                            width: list.inner
                            sourceComponent: TrayEmpty {
                                width: list.inner
                                symbol: "magnifyingglass"
                                title: "Nothing matches \u201c" + view.query + "\u201d"
                                message: "Searched every drive on this device. Check the spelling, or try part of the name."
                            }
                        }
                        Repeater {
                            id: blocks
                            model: view.sections
                            delegate: Column {
                                id: block
                                required property var modelData
                                width: list.inner
                                function holds(index) {
                                    const items = modelData.items
                                    return items.length > 0 && index >= items[0].row && index <= items[items.length - 1].row
                                }
                                function rowAt(index) { return rows.itemAt(index - modelData.items[0].row) }
                                Item {
                                    width: block.width
                                    height: heading.implicitHeight + 16
                                    // Drawn upper-cased; read as the drive's own name.
                                    SectionLabel {
                                        id: heading
                                        objectName: "sectionLabel"
                                        x: 12
                                        y: 12
                                        text: block.modelData.title
                                        Accessible.role: Accessible.Heading
                                        Accessible.name: block.modelData.title
                                    }
                                }
                                Repeater {
                                    id: rows
                                    model: block.modelData.items
                                    delegate: SettleIn {
                                        id: settle
                                        required property var modelData
                                        objectName: "settle"
                                        index: modelData.row
                                        perRow: true
                                        lead: 0.12
                                        width: list.inner
                                        RowButton {
                                            objectName: "rowButton"
                                            // The row's name is drawn marked up; a screen reader reads it plain.
                                            Accessible.name: settle.modelData.name
                                            Accessible.description: settle.modelData.detail
                                            width: list.inner
                                            radius: 10
                                            selected: false
                                            rest: "transparent"
                                            lit: false
                                            ring: undefined
                                            hovers: true
                                            fills: true
                                            padding: 0
                                            focusPolicy: Qt.NoFocus
                                            onClicked: if (settle.modelData.row < view.rowCount) view.open(settle.modelData.row)
                                            contentItem: PaletteRow {
                                                objectName: "row"
                                                item: settle.modelData
                                                query: view.query
                                                selected: settle.modelData.row === view.selection
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                Rectangle { width: parent.width; height: 1; color: view.palette_.edge }

                Item {
                    objectName: "footer"
                    width: parent.width
                    height: 40
                    Row {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        KeyCap { text: view.hotkeyText; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: "opens this anywhere"
                            // The key is drawn in its cap beside the words; read, they go together.
                            Accessible.role: Accessible.StaticText
                            Accessible.name: view.hotkeyText + " " + text
                            font: Tokens.textStyle("callout")
                            color: view.palette_.ink3
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Row {
                            spacing: 4
                            KeyCap { text: "\u2191"; anchors.verticalCenter: parent.verticalCenter }
                            KeyCap { text: "\u2193"; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Move"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                font: Tokens.textStyle("callout")
                                color: view.palette_.ink3
                            }
                        }
                        Row {
                            spacing: 4
                            KeyCap { text: "\u21b5"; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Open in Files"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                font: Tokens.textStyle("callout")
                                color: view.palette_.ink3
                            }
                        }
                    }
                }
            }
        }
    }
}
