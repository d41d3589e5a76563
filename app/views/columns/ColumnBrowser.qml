import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Pelk.Design
import Pelk.Columns

// A drive's path as a row of glass columns, one per folder from the root to the current folder,
// and the selected file's preview after them. Whenever the row's islands, the density or the
// viewport's width change, the row scrolls (along the settle curve; at once with reduce motion)
// so that the longest run of last islands that fits sits at the leading edge, a spacer making
// room on its right; a release after a scroll by hand snaps to an island's edge. Once the row
// stands scrolled past its first island, the leading 24 points fade (to 25 %). The arrow keys and
// Return work the columns once the browser has the keyboard (a pick gives it). A handled arrow
// leaves the keyboard with the browser's key catcher, not with the row it was on, so that Return
// then opens what the arrows lit; Tab goes on from the catcher as from the browser's first row.
FocusScope {
    id: browser
    property ColumnBrowserModel model
    property bool compact: false
    property color tint: Environment.palette.accent
    property bool reduceMotion: Environment.reduceMotion

    readonly property var columns: model ? model.columns : []
    readonly property var preview: model ? model.preview : undefined
    readonly property bool previewing: preview !== undefined
    readonly property real columnWidth: compact ? 240 : 288
    readonly property real spacing: 12
    readonly property var group: model ? model.leading(viewport.width, compact) : ({ index: 0, width: 0, spacer: 0 })
    // The island last scrolled to the leading edge: its index in the row, or -1 before any scroll.
    property int leadingIndex: -1
    readonly property real fadeAlpha: leadingIndex <= 0 ? 1.0 : 0.25
    readonly property string scrollKey: (model ? model.rowKey : "") + "|" + compact + "|" + Math.floor(viewport.width)
    readonly property alias flickable: flick
    readonly property alias row: row

    function islandX(index) { return index * (columnWidth + spacing) }

    function scrollToLeading() {
        if (!model) return
        const g = model.leading(viewport.width, compact)
        const target = islandX(g.index)
        scroll.stop()
        if (reduceMotion || !visible) {
            flick.contentX = target
        } else {
            scroll.to = target
            scroll.start()
        }
        leadingIndex = g.index
    }
    onScrollKeyChanged: Qt.callLater(scrollToLeading)
    Component.onCompleted: Qt.callLater(scrollToLeading)

    // The key catcher: the browser itself, with no focus frame of its own.
    Keys.onPressed: (event) => {
        if (!model) return
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down || event.key === Qt.Key_Left
                || event.key === Qt.Key_Right || event.key === Qt.Key_Home || event.key === Qt.Key_End
                || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
            event.accepted = model.press(event.key)
        if (event.accepted && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter) catcher.forceActiveFocus()
    }
    Item {
        id: catcher
        objectName: "keyCatcher"
        Accessible.ignored: true
        Keys.onTabPressed: (event) => {
            nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            event.accepted = true
        }
        Keys.onBacktabPressed: (event) => {
            nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            event.accepted = true
        }
    }
    Accessible.ignored: true
    onActiveFocusChanged: if (model) model.focused = activeFocus
    Connections {
        target: browser.model
        function onFocusWanted() { browser.forceActiveFocus() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        SymbolLabel {
            objectName: "note"
            visible: text !== ""
            Layout.fillWidth: true
            text: browser.model ? browser.model.note : ""
            symbol: "exclamationmark.triangle.fill"
            font: Tokens.textStyle("callout")
            color: browser.Environment.palette.signalWarning
        }

        Item {
            id: viewport
            objectName: "viewport"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Flickable {
                id: flick
                objectName: "flickable"
                anchors.fill: parent
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: row.width + browser.group.spacer
                contentHeight: height
                interactive: contentWidth > width
                layer.enabled: true
                layer.effect: OpacityMask { maskSource: fade }

                NumberAnimation {
                    id: scroll
                    target: flick
                    property: "contentX"
                    duration: Tokens.duration("settle")
                    easing: Tokens.easing("settle")
                }
                // A release after a scroll by hand comes to rest on an island's leading edge.
                onMovementEnded: {
                    const step = browser.columnWidth + browser.spacing
                    const edge = Math.round(contentX / step) * step
                    const end = Math.max(0, contentWidth - width)
                    scroll.stop()
                    if (browser.reduceMotion) contentX = Math.min(edge, end)
                    else { scroll.to = Math.min(edge, end); scroll.start() }
                }

                Row {
                    id: row
                    objectName: "row"
                    height: flick.height
                    spacing: browser.spacing
                    // By count, so an island (and its rows) lives on while the columns' contents
                    // and the selection change.
                    Repeater {
                        objectName: "islands"
                        model: browser.columns.length
                        ColumnIsland {
                            required property int index
                            objectName: "island" + index
                            column: browser.columns[index]
                            lit: browser.model ? browser.model.lits[index] : undefined
                            height: row.height
                            compact: browser.compact
                            tint: browser.tint
                            host: browser.model
                        }
                    }
                    PreviewIsland {
                        objectName: "preview"
                        visible: opacity > 0
                        opacity: browser.previewing ? 1 : 0
                        width: browser.previewing || opacity > 0 ? 320 : 0
                        height: row.height
                        item: browser.preview
                        tint: browser.tint
                        offline: browser.model ? browser.model.offline : false
                        shape: browser.model ? browser.model.previewShape : undefined
                        hasVerbs: browser.model ? browser.model.hasVerbs : false
                        dragURL: browser.previewing && browser.model ? browser.model.dragURL(browser.preview) : ""
                        onOpen: browser.model.openPreview()
                        onReveal: browser.model.revealPreview()
                        onVersions: browser.model.versions(browser.preview)
                        Behavior on opacity {
                            enabled: !browser.reduceMotion
                            NumberAnimation { duration: Tokens.duration("settle"); easing: Tokens.easing("settle") }
                        }
                    }
                }
                Basic.ScrollBar.horizontal: Basic.ScrollBar { policy: Basic.ScrollBar.AsNeeded }
            }

            // The mask of the row: 24 points from alpha fadeAlpha up to opaque, then opaque.
            Item {
                id: fade
                objectName: "fade"
                anchors.fill: parent
                visible: false
                Rectangle {
                    objectName: "fadeRamp"
                    width: 24
                    height: parent.height
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Qt.rgba(0, 0, 0, browser.fadeAlpha) }
                        GradientStop { position: 1; color: "black" }
                    }
                }
                Rectangle {
                    x: 24
                    width: parent.width - 24
                    height: parent.height
                    color: "black"
                }
            }
        }
    }
}
