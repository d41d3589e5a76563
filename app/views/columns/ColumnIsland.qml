import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow

// One folder of the column row: a glass card 288 wide (240 compact) and as tall as the row, with a
// 40-point header (the folder's name, its item count) over its rows, or over one of its states
// when it has none: listing, failure with "Try again", no access, or empty. Offline, when every
// file in it is only in the cloud, it says so above the rows. While files are dragged over a
// column that takes drops, a 2-point ring outlines the card.
Item {
    id: island
    // A column as ColumnBrowserModel hands it: index, id, name, items, body, message, countText,
    // last, droppable, offlineNotice.
    property var column
    // The id of the lit row, or undefined.
    property var lit: undefined
    property bool compact: false
    property color tint: "grey"
    // The ColumnBrowserModel whose pick, open, retry and drop the island calls.
    property var host: null
    property bool targeted: false
    readonly property string name: column ? (column.shownName ?? column.name) : ""
    readonly property string body: column ? column.body : "empty"

    width: compact ? 240 : 288
    implicitHeight: 400

    Accessible.role: Accessible.Grouping
    Accessible.name: name

    FluidGlass {
        objectName: "glass"
        anchors.fill: parent
        radius: 12
        blending: FluidGlass.WithinWindow
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            objectName: "header"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            HoverHandler { id: headerHover }
            HelpTip { text: island.name; shown: headerHover.hovered }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                Text {
                    objectName: "name"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    text: island.name
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    font.family: Tokens.textStyle("callout").family
                    font.pixelSize: Tokens.textStyle("callout").pixelSize
                    font.weight: Font.DemiBold
                    color: island.Environment.palette.ink
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                Text {
                    objectName: "count"
                    textFormat: Text.PlainText
                    visible: text !== ""
                    text: island.column ? island.column.countText : ""
                    font: Tokens.monospacedDigits(Tokens.textStyle("caption"))
                    color: island.Environment.palette.ink3
                    maximumLineCount: 1
                }
            }
        }

        // Rows, with the offline notice above them.
        SymbolLabel {
            objectName: "offlineNotice"
            visible: island.body === "rows" && island.column.offlineNotice
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 8
            text: "You\u2019re offline. These files are in the cloud and open once you\u2019re back online."
            symbol: "wifi.slash"
            font: Tokens.textStyle("callout")
            color: island.Environment.palette.ink3
        }
        ListView {
            id: rows
            objectName: "rows"
            visible: island.body === "rows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            Layout.bottomMargin: 4
            clip: true
            spacing: 0
            boundsBehavior: Flickable.StopAtBounds
            // The arrows are the browser's: a row the click gave the keyboard to hands them on.
            keyNavigationEnabled: false
            // The lit row scrolls into view when the arrows light it beyond the column's edges.
            readonly property var lit: island.lit
            onLitChanged: if (lit !== undefined && lit !== null && model) {
                const row = model.rowOf(Number(lit))
                if (row >= 0) positionViewAtIndex(row, ListView.Contain)
            }
            model: visible ? island.column.items : null
            reuseItems: true
            readonly property real rowHeight: island.compact ? 28 : 40
            // Moves the rows by `by` points, within their ends.
            function scrollBy(by) {
                const top = originY
                const bottom = Math.max(top, originY + contentHeight - height)
                contentY = Math.max(top, Math.min(bottom, contentY + by))
            }
            // A wheel's notch moves as many rows as the desktop's scroll lines (three unless set),
            // a touchpad's pixels as they come; a flick's momentum had made a notch a third of a row.
            WheelHandler {
                objectName: "wheelSteps"
                onWheel: (event) => {
                    if (event.pixelDelta.y !== 0) rows.scrollBy(-event.pixelDelta.y)
                    else rows.scrollBy(-event.angleDelta.y / 120 * Qt.styleHints.wheelScrollLines * rows.rowHeight)
                    event.accepted = true
                }
            }
            Basic.ScrollBar.vertical: Basic.ScrollBar {
                id: rowsBar
                objectName: "rowsBar"
                policy: Basic.ScrollBar.AsNeeded
                // A press on the track, off the handle, goes a page towards it, as the track of a
                // long column is expected to (the bar itself would fling the rows to the spot); a
                // press on the handle goes on to the bar, which drags it.
                MouseArea {
                    objectName: "rowsTrack"
                    anchors.fill: parent
                    onPressed: (mouse) => {
                        const at = mouse.y / rowsBar.height
                        if (at < rowsBar.visualPosition) rows.scrollBy(-rows.height)
                        else if (at > rowsBar.visualPosition + rowsBar.visualSize) rows.scrollBy(rows.height)
                        else mouse.accepted = false
                    }
                }
            }
            delegate: ColumnRow {
                required property var entry
                width: ListView.view.width
                item: entry
                lit: island.lit !== undefined && island.lit === entry.id
                compact: island.compact
                tint: island.tint
                dragURL: island.host ? island.host.dragURL(entry) : ""
                drop: island.host && entry.isFolder ? function(urls) { island.host.dropInto(entry, urls) } : null
                onSelect: if (island.host) island.host.pick(entry, island.column.index)
                onOpen: if (island.host) island.host.open(entry, island.column.index)
            }
        }

        // Listing.
        RowLayout {
            objectName: "listing"
            visible: island.body === "listing"
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            Spinner { objectName: "spinner"; side: 14 }
            Text {
                objectName: "listingText"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "Listing " + island.name + "\u2026"
                font: Tokens.textStyle("callout")
                color: island.Environment.palette.ink3
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        // Failure.
        ColumnLayout {
            objectName: "failure"
            visible: island.body === "failure"
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 12
            SymbolLabel {
                objectName: "failureText"
                Layout.fillWidth: true
                selectable: true
                text: island.column ? island.column.message : ""
                symbol: "exclamationmark.triangle.fill"
                font: Tokens.textStyle("callout")
                color: island.Environment.palette.signalWarning
            }
            Key {
                objectName: "retry"
                symbol: "arrow.clockwise"
                title: "Try again"
                prominent: false
                onClicked: if (island.host) island.host.retry()
            }
        }

        // No access and empty.
        ColumnLayout {
            objectName: "message"
            visible: island.body === "noAccess" || island.body === "empty"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 48
            spacing: 8
            Symbol {
                objectName: "messageSymbol"
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 4
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                name: island.body === "noAccess" ? "lock" : "folder"
                color: island.Environment.palette.ink3
            }
            Text {
                objectName: "messageTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: island.body === "noAccess" ? "You don\u2019t have access to " + island.name : island.name + " is empty"
                textFormat: Text.PlainText
                font.family: Tokens.textStyle("callout").family
                font.pixelSize: Tokens.textStyle("callout").pixelSize
                font.weight: Font.DemiBold
                color: island.Environment.palette.ink
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideMiddle
            }
            Text {
                objectName: "messageDetail"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: island.body === "noAccess" ? "Ask an Owner or Admin of this drive to add you."
                    : island.column && island.column.droppable ? "Drop files here, or drag them into it in Files."
                    : "Open it to add files."
                font: Tokens.textStyle("callout")
                color: island.Environment.palette.ink3
                wrapMode: Text.Wrap
            }
        }
        Item { Layout.fillHeight: true; visible: island.body !== "rows" }
    }

    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        z: -1
        enabled: island.column !== undefined && island.column.droppable
        keys: ["text/uri-list"]
        // Its keys take only drags that carry file URLs.
        onEntered: island.targeted = true
        onExited: island.targeted = false
        onDropped: (drop) => {
            island.targeted = false
            drop.accept(Qt.CopyAction)
            if (island.host) island.host.drop(island.column.index, drop.urls)
        }
    }
    Rectangle {
        objectName: "dropRing"
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 2
        border.color: island.Environment.palette.focusColor
        visible: island.targeted
        enabled: false
    }
}
