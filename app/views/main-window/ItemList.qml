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
Item {
    id: list
    property var items: []
    property color tint: "grey"
    property var selection: undefined
    property real shownTop: 0
    property real shownHeight: implicitHeight
    signal select(var item)
    signal open(var item)

    readonly property int count: items ? items.length : 0
    // The walk stops at the first clip or still.
    readonly property bool frames: {
        for (let i = 0; i < count; ++i) {
            const kind = items[i].kind
            if (kind === "video" || kind === "still") return true
        }
        return false
    }

    implicitWidth: 800
    implicitHeight: header.height + count * 48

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
        model: list.items
        delegate: ItemRow {
            required property var modelData
            width: ListView.view.width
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
