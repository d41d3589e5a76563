import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Mosaic
import Pelk.Columns
import Pelk.MainWindow.Shell

// The shell's folder slot: the current folder of the current drive in the state its page is in —
// the notice of a workspace with no drive yet, the column browser when columns are picked, a
// failed listing with "Try again", a listing under way, or the folder itself in a scroll view
// drawn as a mosaic, a list, a mixed folder, folders or an empty folder — each headed by the
// unmounted bar while its drive is not mounted (never the notice). `shell` is the Shell item: its
// moving insets and its wall scroll, which is attached to the folder's scroll view; what is drawn
// and where comes from FolderStateValues.
//
// The pictures' shapes are gathered from the shell's previews while the folder is drawn.
//
// Files dragged over the folder's scroll view set `dropTargeted` (outlined in the drop stroke) and
// a drop copies their local files into the folder shown.
Item {
    id: area
    objectName: "folderContent"
    property Shell shell: null
    // The defaults file the column density is read from; empty: the application's own.
    property string defaultsPath: ""
    property bool dropTargeted: false

    readonly property MainWindowShell model: shell ? shell.shell : null
    readonly property var page: model ? model.page : ({})
    readonly property var palette_: Environment.palette
    readonly property alias values: values
    readonly property alias stateLoader: stateLoader

    anchors.fill: parent

    FolderStateValues {
        id: values
        shell: area.model
        windowWidth: area.width
        trailing: area.shell ? area.shell.trailingInset : 16
        leading: area.shell ? area.shell.contentLeading : 104
        transfersListed: area.model ? area.model.transfers.length > 0 : false
        previews: area.shell ? area.shell.previews : null
    }

    Loader {
        id: stateLoader
        objectName: "state"
        anchors.fill: parent
        readonly property string name: values.state
        sourceComponent: name === "noDrive" ? noDrive
                       : name === "columns" ? columnsState
                       : name === "failed" ? failedState
                       : name === "listing" ? listingState
                       : folderState
    }

    // The unmounted bar, the first row of every state but the notice.
    Component {
        id: unmountedBar
        UnmountedBar {
            objectName: "unmountedBar"
            drive: area.page.drive
            mount: function() { if (area.model) area.model.mount(area.page.drive.id) }
        }
    }

    Component {
        id: noDrive
        Item {
            objectName: "noDriveNotice"
            readonly property var insets: values.stateInsets
            ColumnLayout {
                objectName: "stack"
                x: parent.insets.leading
                y: parent.insets.top + 96
                width: Math.max(0, parent.width - parent.insets.leading - parent.insets.trailing)
                spacing: 8
                Symbol {
                    objectName: "symbol"
                    Layout.alignment: Qt.AlignHCenter
                    name: "externaldrive"
                    font: Tokens.textStyle("title")
                    color: area.palette_.ink2
                }
                Text {
                    objectName: "title"
                    Layout.alignment: Qt.AlignHCenter
                    text: "No drives yet"
                    textFormat: Text.PlainText
                    font.family: Tokens.font("title").family
                    font.pixelSize: Tokens.font("title").pixelSize
                    font.letterSpacing: Tokens.font("title").letterSpacing
                    font.weight: Font.DemiBold
                    color: area.palette_.ink
                }
                Text {
                    objectName: "sentence"
                    Layout.fillWidth: true
                    text: values.sentence
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font: Tokens.textStyle("callout")
                    color: area.palette_.ink2
                }
                Key {
                    objectName: "newDrive"
                    visible: area.model !== null && area.model.makesDrives
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    title: "New drive…"
                    prominent: true
                    onClicked: area.model.showWindow({ place: "newDrive" })
                }
            }
        }
    }

    Component {
        id: columnsState
        Item {
            objectName: "columnsState"
            ColumnLayout {
                objectName: "stack"
                readonly property var insets: values.columnsInsets
                x: insets.leading
                y: insets.top
                width: Math.max(0, parent.width - insets.leading - insets.trailing)
                height: Math.max(0, parent.height - insets.top - insets.bottom)
                spacing: 12
                Loader { objectName: "unmountedSlot"; Layout.fillWidth: true; active: values.unmountedBar; visible: active; sourceComponent: unmountedBar }
                ColumnBrowser {
                    id: browser
                    objectName: "columnBrowser"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    compact: density.compact
                    tint: area.model ? area.model.driveTint : Environment.palette.accent
                    // A new browser each time the state is entered: its focus and leading column unset.
                    model: ColumnBrowserModel {
                        id: columns
                        Component.onCompleted: values.feedColumns(columns)
                        // The window's selection, both ways.
                        onChanged: if (area.model && area.model.state
                                       && String(selection) !== String(area.model.state.selection))
                            area.model.state.selection = selection
                    }
                    Binding {
                        target: columns
                        property: "selection"
                        value: area.model && area.model.state ? area.model.state.selection : undefined
                    }
                }
                ColumnDensity {
                    id: density
                    defaultsPath: area.defaultsPath
                }
            }
        }
    }

    Component {
        id: failedState
        Item {
            objectName: "failedState"
            ColumnLayout {
                objectName: "stack"
                readonly property var insets: values.stateInsets
                x: insets.leading
                y: insets.top
                width: Math.max(0, parent.width - insets.leading - insets.trailing)
                spacing: 16
                Loader { objectName: "unmountedSlot"; Layout.fillWidth: true; active: values.unmountedBar; visible: active; sourceComponent: unmountedBar }
                CalmHeader { objectName: "header"; Layout.fillWidth: true; symbol: "folder"; page: area.page; act: area.model ? area.model.actions : null; onShare: values.shareFolder() }
                RowLayout {
                    id: failureRow
                    // The message's first line sits level with the key's title.
                    readonly property real firstLine: Math.max(0, (tryAgain.implicitHeight - lineMetrics.height) / 2)
                    Layout.fillWidth: true
                    FontMetrics { id: lineMetrics; font: Tokens.textStyle("callout") }
                    Symbol {
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: failureRow.firstLine + 1
                        name: "exclamationmark.triangle.fill"
                        font: Tokens.textStyle("callout")
                        color: area.palette_.signalWarning
                    }
                    TextEdit {
                        objectName: "failedSentence"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: failureRow.firstLine
                        text: values.sentence
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font: Tokens.textStyle("callout")
                        color: area.palette_.signalWarning
                        selectionColor: area.palette_.stateSelected
                        selectedTextColor: area.palette_.signalWarning
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Key {
                        id: tryAgain
                        objectName: "tryAgain"
                        Layout.alignment: Qt.AlignTop
                        symbol: "arrow.clockwise"
                        title: "Try again"
                        onClicked: values.retry()
                    }
                }
            }
        }
    }

    Component {
        id: listingState
        Item {
            objectName: "listingState"
            ColumnLayout {
                objectName: "stack"
                readonly property var insets: values.stateInsets
                x: insets.leading
                y: insets.top
                width: Math.max(0, parent.width - insets.leading - insets.trailing)
                spacing: 16
                Loader { objectName: "unmountedSlot"; Layout.fillWidth: true; active: values.unmountedBar; visible: active; sourceComponent: unmountedBar }
                CalmHeader { objectName: "header"; Layout.fillWidth: true; symbol: "folder"; page: area.page; act: area.model ? area.model.actions : null; onShare: values.shareFolder() }
                RowLayout {
                    spacing: 8
                    Spinner { Layout.alignment: Qt.AlignVCenter }
                    Text {
                        objectName: "listing"
                        Layout.alignment: Qt.AlignVCenter
                        text: values.listingText
                        textFormat: Text.PlainText
                        font: Tokens.textStyle("callout")
                        color: area.palette_.ink2
                    }
                }
            }
        }
    }

    Component {
        id: folderState
        Item {
            id: folderArea
            objectName: "folderState"
            readonly property alias flickable: flick
            // The folder keeps clear of the inspector: W′ wide.
            readonly property real usable: values.widths.usable

            // Scrolls the folder just enough to show a span of `from` (its own coordinates) that
            // the keyboard reached, clear of the insets the islands keep at the top and bottom.
            function reveal(from, top, bottom) {
                const at = from.mapToItem(flick.contentItem, 0, top).y
                const end = at + Math.max(0, bottom - top)
                const room = values.stackInsets
                let y = flick.contentY
                if (at - room.top < y) y = at - room.top
                else if (end + room.bottom > y + flick.height) y = end + room.bottom - flick.height
                flick.contentY = Math.max(0, Math.min(y, flick.contentHeight - flick.height))
            }

            Flickable {
                id: flick
                objectName: "folderScroll"
                width: Math.max(0, parent.usable)
                height: parent.height
                contentWidth: width
                contentHeight: stack.y + stack.height + values.stackInsets.bottom
                boundsBehavior: Flickable.StopAtBounds
                // Moves the folder by `by` points, within its ends.
                function scrollBy(by) {
                    contentY = Math.max(0, Math.min(Math.max(0, contentHeight - height), contentY + by))
                }
                // A wheel's notch moves as many list rows as the desktop's scroll lines (three unless
                // set), or one row of pictures in a mosaic, a touchpad's pixels as they come; a
                // flick's momentum had made a notch a third of a mosaic's row.
                WheelHandler {
                    objectName: "folderWheel"
                    onWheel: (event) => {
                        const notches = event.angleDelta.y / 120
                        const pictures = presentation.item && presentation.item.pictureRow > 0
                        if (event.pixelDelta.y !== 0) flick.scrollBy(-event.pixelDelta.y)
                        else if (pictures) flick.scrollBy(-notches * presentation.item.pictureRow)
                        else flick.scrollBy(-notches * Qt.styleHints.wheelScrollLines * 48)
                        event.accepted = true
                    }
                }
                Basic.ScrollBar.vertical: Basic.ScrollBar {
                    id: folderBar
                    objectName: "folderBar"
                    policy: Basic.ScrollBar.AsNeeded
                    // The handle keeps clear of the window's resize edge, which takes the pointer
                    // within 6 points of the window's border and had taken most presses on the bar,
                    // so a press on its track had not jumped.
                    rightPadding: 8
                }
                Component.onCompleted: if (area.shell && area.shell.wall && typeof area.shell.wall.attach === "function") area.shell.wall.attach(flick)

                Column {
                    id: stack
                    objectName: "folderStack"
                    readonly property var column: values.columnInsets
                    readonly property real columnWidth: Math.max(0, flick.width - column.leading - column.trailing)
                    y: values.stackInsets.top
                    width: flick.width
                    spacing: 24

                    Loader {
                        objectName: "unmountedSlot"
                        x: stack.column.leading
                        width: stack.columnWidth
                        active: values.unmountedBar
                        visible: active
                        sourceComponent: unmountedBar
                    }
                    RowLayout {
                        objectName: "note"
                        visible: area.page.note !== undefined && area.page.note !== null && area.page.note !== ""
                        x: stack.column.leading
                        width: stack.columnWidth
                        Symbol {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 1
                            name: "exclamationmark.triangle.fill"
                            font: Tokens.textStyle("callout")
                            color: area.palette_.signalWarning
                        }
                        Text {
                            objectName: "noteText"
                            Layout.fillWidth: true
                            text: area.page.note || ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Tokens.textStyle("callout")
                            color: area.palette_.signalWarning
                        }
                    }
                    Loader {
                        id: presentation
                        objectName: "presentation"
                        width: stack.width
                        readonly property string layout: values.layout
                        // A folder's pictures wait a moment for their shapes before their first layout.
                        active: !values.held
                        sourceComponent: layout === "mosaic" ? mosaicPresentation
                                       : layout === "list" ? listPresentation
                                       : layout === "mixed" ? mixedPresentation
                                       : layout === "folders" ? foldersPresentation
                                       : layout === "empty" ? emptyPresentation
                                       : null
                    }
                }
            }

            DropArea {
                objectName: "folderDrop"
                anchors.fill: flick
                // Only drags that carry file URLs.
                keys: ["text/uri-list"]
                onEntered: area.dropTargeted = true
                onExited: area.dropTargeted = false
                onDropped: (drop) => {
                    drop.accept(Qt.CopyAction)
                    area.dropTargeted = false
                    if (area.model && area.model.actions) area.model.actions.copyDropped(drop.urls)
                }
            }
            Rectangle {
                objectName: "dropHighlight"
                anchors.fill: flick
                visible: area.dropTargeted
                radius: 12
                color: "transparent"
                border.width: 2
                border.color: area.palette_.focusColor
            }

            // The foot under a mosaic or a mixed folder.
            Component {
                id: folderFoot
                FolderFoot {
                    objectName: "foot"
                    page: area.page
                    act: area.model ? area.model.actions : null
                    onShare: values.shareFolder()
                }
            }

            Component {
                id: mosaicPresentation
                Column {
                    spacing: 24
                    // What a wheel's notch moves: a row of pictures and the gap under it.
                    readonly property real pictureRow: marqueeView.layout.targetHeight + 8
                    Marquee {
                        id: marqueeView
                        objectName: "marquee"
                        x: area.shell ? area.shell.contentLeading : 104
                        width: Math.max(0, values.widths.mosaic)
                        expectedWidth: width
                        rest: values.widths.mosaicRest
                        items: values.shownItems
                        shapes: values.shapes
                        summaries: area.page.summaries || ({})
                        tint: area.model ? area.model.driveTint : "grey"
                        selection: area.model && area.model.state ? area.model.state.selection : undefined
                        onSelect: item => area.model.showDetails(item)
                        onOpen: item => area.model.openItem(item)
                        onReveal: (top, bottom) => folderArea.reveal(marqueeView, top, bottom)
                    }
                    Loader {
                        x: stack.column.leading
                        width: stack.columnWidth
                        sourceComponent: folderFoot
                    }
                }
            }

            Component {
                id: listPresentation
                Column {
                    id: group
                    spacing: 24
                    CalmHeader { objectName: "header"; x: stack.column.leading; width: stack.columnWidth; symbol: values.listSymbol; page: area.page; act: area.model ? area.model.actions : null; onShare: values.shareFolder() }
                    ItemList {
                        id: list
                        objectName: "itemList"
                        x: stack.column.leading
                        width: stack.columnWidth
                        items: values.shownItems
                        tint: area.model ? area.model.driveTint : "grey"
                        selection: area.model && area.model.state ? area.model.state.selection : undefined
                        // Only the rows in view are made.
                        shownTop: flick.contentY - stack.y - presentation.y - group.y - list.y
                        shownHeight: flick.height
                        onSelect: item => area.model.showDetails(item)
                        onOpen: item => area.model.openItem(item)
                        onReveal: (top, bottom) => folderArea.reveal(list, top, bottom)
                    }
                }
            }

            Component {
                id: mixedPresentation
                Column {
                    spacing: 24
                    MixedMosaic {
                        id: mixedView
                        objectName: "mixed"
                        // The picture section runs from `bleed` to 18 short of W′: as wide as the mosaic's.
                        width: values.widths.usable
                        full: values.widths.mixedBleed + values.widths.mixedFull
                        bleed: values.widths.mixedBleed
                        restWidth: values.widths.mixedRest
                        restFull: values.widths.mixedRestFull
                        column: stack.column
                        items: values.items
                        shapes: values.shapes
                        summaries: area.page.summaries || ({})
                        tint: area.model ? area.model.driveTint : "grey"
                        selection: area.model && area.model.state ? area.model.state.selection : undefined
                        onSelect: item => area.model.showDetails(item)
                        onOpen: item => area.model.openItem(item)
                        onReveal: (top, bottom) => folderArea.reveal(mixedView, top, bottom)
                    }
                    Loader {
                        x: stack.column.leading
                        width: stack.columnWidth
                        sourceComponent: folderFoot
                    }
                }
            }

            Component {
                id: foldersPresentation
                Column {
                    spacing: 24
                    CalmHeader { objectName: "header"; x: stack.column.leading; width: stack.columnWidth; symbol: "folder"; page: area.page; act: area.model ? area.model.actions : null; onShare: values.shareFolder() }
                    JustifiedMosaic {
                        id: squares
                        objectName: "folderSquares"
                        x: stack.column.leading
                        width: Math.max(0, values.widths.folders)
                        height: implicitHeight
                        expectedWidth: width
                        items: values.shownItems
                        // A square for every subfolder: no shapes, the tiles' own aspect.
                        tileShapes: ({})
                        onReveal: (top, bottom) => folderArea.reveal(squares, top, bottom)
                        tile: FolderSquare {
                            summary: item && area.page.summaries ? area.page.summaries[String(item.id)] : undefined
                            tint: area.model ? area.model.driveTint : "grey"
                            onOpen: area.model.openItem(item)
                        }
                    }
                }
            }

            Component {
                id: emptyPresentation
                Item {
                    implicitHeight: loader.implicitHeight
                    Loader {
                        id: loader
                        x: stack.column.leading
                        width: stack.columnWidth
                        sourceComponent: values.empty.driveRoot ? emptyRoot : emptyFolder
                    }
                }
            }

            Component {
                id: emptyRoot
                Item {
                    objectName: "emptyRoot"
                    implicitHeight: well.y + well.implicitHeight
                    ColumnLayout {
                        id: well
                        objectName: "emptyStack"
                        y: 24
                        width: Math.min(576, parent.width)
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 12
                        DrivePicture {
                            objectName: "picture"
                            Layout.alignment: Qt.AlignHCenter
                            Layout.preferredWidth: 120
                            Layout.preferredHeight: 120
                            side: 120
                            drive: area.page.drive
                        }
                        Text {
                            objectName: "title"
                            Layout.fillWidth: true
                            text: values.empty.title
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            font.family: Tokens.font("display").family
                            font.pixelSize: Tokens.font("display").pixelSize
                            font.weight: Font.Light
                            font.letterSpacing: -0.6
                            color: area.palette_.ink
                        }
                        Text {
                            objectName: "sentence"
                            Layout.fillWidth: true
                            text: values.empty.sentence
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            font: Tokens.textStyle("body")
                            color: area.palette_.ink2
                        }
                        DropWell {
                            objectName: "dropWell"
                            Layout.fillWidth: true
                            Layout.topMargin: 12
                            title: values.empty.wellTitle
                            line: values.empty.wellLine
                            mounted: values.empty.mounted
                            act: area.model ? area.model.actions : null
                            big: false
                        }
                        DropWellButtons {
                            objectName: "wellButtons"
                            Layout.alignment: Qt.AlignHCenter
                            Layout.topMargin: 4
                            act: area.model ? area.model.actions : null
                        }
                    }
                }
            }

            Component {
                id: emptyFolder
                Column {
                    objectName: "emptyFolder"
                    spacing: 24
                    CalmHeader { objectName: "header"; width: parent.width; symbol: "folder"; page: area.page; act: area.model ? area.model.actions : null; onShare: values.shareFolder() }
                    DropWell {
                        objectName: "dropWell"
                        width: parent.width
                        title: values.empty.wellTitle
                        line: values.empty.wellLine
                        mounted: values.empty.mounted
                        act: area.model ? area.model.actions : null
                        big: true
                    }
                }
            }
        }
    }
}
