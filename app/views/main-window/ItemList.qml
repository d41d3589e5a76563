import QtQuick
import Pelk.Design
import Pelk.MainWindow

// A folder as a list: ListHeader over one ItemRow per item of `items` (mwItems in display order;
// the owner sorts them), as tall as all of them, the rows keyed by item id. It does not scroll by
// itself: the page around it does, and tells it which part of it shows (`shownTop` and
// `shownHeight`, in the list's own coordinates; by default all of it), so a folder of thousands of
// items makes only the rows in view. Picture columns are 64 wide in every row and the header as
// soon as one item is a clip or still, else 32.
//
// The list owns no selection: it lights the row whose item id is `selection` (undefined for none)
// and reports a row's click as `select(item)` and its opening as `open(item)`; the owner passes the
// new selection back in.
//
// The list is one stop of the window's Tab order, at the selected row when it is made, else at the
// first row made. Up and down, while a row has the keyboard, select the row above or below and take
// the keyboard there (stopping at the ends; with nothing selected down enters at the first row and
// up at the last), asking the owner with `reveal(top, bottom)` (the row's span in the list's own
// coordinates) to scroll it into view, so the row is made if it was not.
Item {
    id: list
    property var items: []
    property color tint: "grey"
    property var selection: undefined
    property real shownTop: 0
    property real shownHeight: implicitHeight
    signal select(var item)
    signal open(var item)
    signal reveal(real top, real bottom)

    readonly property int count: items ? items.length : 0
    // `items` is an array of mwItems or the shared mwItems a folder hands: the rows read those
    // through at(), so no JS value is made for the rows not drawn.
    function isShared() { return !!items && items.at !== undefined }
    function at(i) { return isShared() ? items.at(i) : items[i] }
    // The walk stops at the first clip or still.
    readonly property bool frames: {
        if (isShared()) return items.frames
        for (let i = 0; i < count; ++i) {
            const kind = items[i].kind
            if (kind === "video" || kind === "still") return true
        }
        return false
    }

    // The selected item's row, -1 for none.
    readonly property int selectedIndex: {
        if (selection === undefined || selection === null) return -1
        if (isShared()) return items.indexOf(selection)
        for (let i = 0; i < count; ++i) if (items[i].id === selection) return i
        return -1
    }
    // The rows made, first to last, and the one Tab stops at.
    readonly property int firstMade: Math.floor(rows.from / 48)
    readonly property int lastMade: Math.ceil(rows.to / 48) - 1
    // The row with the keyboard stays the stop while it has it (an item with the keyboard cannot
    // stop being one).
    readonly property int tabIndex: keyHeld ? keyIndex
                                  : selectedIndex >= firstMade && selectedIndex <= lastMade ? selectedIndex : firstMade
    // The row that last took the keyboard, whether it has it still, and the row to give it to once
    // it is made (-1: none).
    property int keyIndex: -1
    property bool keyHeld: false
    property int pendingFocus: -1
    // The item whose row has the keyboard: new items make the rows anew, and the keyboard goes
    // back to that item's row, drawn as it was (ringed or not).
    property var keyId: undefined
    property bool keyQuiet: false

    function refocus() {
        if (keyId === undefined) return
        let i = -1
        if (isShared()) i = items.indexOf(keyId)
        else for (let j = 0; j < count && i < 0; ++j) if (items[j].id === keyId) i = j
        if (i < 0) return
        const made = rows.itemAtIndex(i)
        if (made && made.activeFocus) return
        takeKeyboard(i, keyQuiet)
    }
    // The view would hand the keyboard to its first row as its model is set anew: what it hands
    // while the items are being set is not taken for a person's move.
    property bool setting: false
    onItemsChanged: {
        const held = keyHeld || rows.activeFocus ? keyId : undefined
        const quiet = keyQuiet
        setting = true
        // Set anew even when the count stays, so the rows are made anew as for a new array.
        rows.model = 0
        rows.model = items ? items.length : 0
        rows.currentIndex = -1
        setting = false
        if (held === undefined) return
        keyId = held
        keyQuiet = quiet
        refocus()
        Qt.callLater(refocus)
    }
    // Whether the row last given the keyboard has it still, asked once the focus has settled: an
    // item losing the keyboard is still the window's focus while it hears so, and cannot stop
    // being a stop then.
    function settle() {
        const made = rows.itemAtIndex(keyIndex)
        keyHeld = made !== null && made.activeFocus
    }

    // `quiet`: drawn as a keyboard a click gave, without its ring.
    property bool pendingQuiet: false
    function takeKeyboard(index, quiet) {
        const made = rows.itemAtIndex(index)
        if (made) {
            pendingFocus = -1
            made.forceActiveFocus(Qt.OtherFocusReason)
            made.clickFocus = !!quiet
        } else {
            pendingFocus = index
            pendingQuiet = !!quiet
        }
    }

    implicitWidth: 800
    implicitHeight: header.height + count * 48

    Keys.onPressed: (event) => {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier | Qt.ShiftModifier)) return
        const from = keyHeld ? keyIndex : selectedIndex
        const to = MainWindowValues.listMove(count, from, event.key)
        if (to < 0) return
        event.accepted = true
        list.select(at(to))
        list.reveal(header.height + to * 48, header.height + to * 48 + 48)
        takeKeyboard(to)
    }

    ListHeader {
        id: header
        objectName: "header"
        width: list.width
        frames: list.frames
    }

    // A window onto the rows as tall as the part shown, scrolled to it.
    ListView {
        id: rows
        objectName: "rows"
        readonly property real full: list.count * 48
        readonly property real from: Math.max(0, Math.min(full, list.shownTop - header.height))
        readonly property real to: Math.max(from, Math.min(full, list.shownTop + list.shownHeight - header.height))
        x: 0
        y: header.height + from
        width: list.width
        height: to - from
        contentY: from
        interactive: false
        spacing: 0
        cacheBuffer: 0
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: -1
        highlightFollowsCurrentItem: false
        keyNavigationEnabled: false
        Component.onCompleted: model = list.count
        delegate: ItemRow {
            required property int index
            readonly property var modelData: list.at(index)
            width: ListView.view.width
            activeFocusOnTab: index === list.tabIndex
            onActiveFocusChanged: {
                if (list.setting) return
                if (activeFocus) {
                    list.keyIndex = index
                    list.keyHeld = true
                    list.keyId = modelData.id
                    list.keyQuiet = clickFocus
                } else if (list.keyIndex === index) {
                    Qt.callLater(list.settle)
                }
            }
            // A relist that moves the row keeps the keyboard's place on it.
            onIndexChanged: if (activeFocus) list.keyIndex = index
            onClickFocusChanged: if (activeFocus) list.keyQuiet = clickFocus
            Component.onCompleted: if (index === list.pendingFocus) {
                list.pendingFocus = -1
                forceActiveFocus(Qt.OtherFocusReason)
                clickFocus = list.pendingQuiet
            }
            height: 48
            item: modelData
            tint: list.tint
            selected: list.selection !== undefined && list.selection !== null && list.selection === modelData.id
            compact: false
            frames: list.frames
            onSelect: list.select(modelData)
            onOpen: list.open(modelData)
        }
    }
}
