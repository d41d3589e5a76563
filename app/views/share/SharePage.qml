import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Share

// A drive's links page, as wide as it is given, its height its content's: the header (the 56
// mark, "Links" over the subtitle, and the team's rules key when the team has rules), then, 24
// below, what the phase shows: the failure with "Try again", the refusal, the reading line, the
// offline notice over the list, the placeholder of links not in this version with its "Give a
// teammate access" key, or the Live and Ended sections (built as they scroll into view) or the
// empty state. A double click on a row opens its link; a single click does nothing. `model` is
// the window's places' `links` ({phase, sentence, links, drive, everyone, policy}), `places` the
// window's places, whose openDriveAccess the key calls; every other request is a signal.
Item {
    id: page
    objectName: "sharePage"
    property var model: ({})
    property QtObject places: null
    property double now: 0
    property QtObject host: ViewEnvironment.confirmHost
    // The part of the page its owner's scroll shows, in the page's own points: the sections build
    // the rows there only. A negative height: the whole page is in view.
    property real viewTop: 0
    property real viewHeight: -1
    readonly property var p: ShareValues.page(model || {})
    readonly property string phase: (model && model.phase) || "unavailable"
    readonly property bool everyone: !!(model && model.everyone)
    readonly property bool listed: phase === "ready" || phase === "offline"
    readonly property var palette_: Environment.palette

    signal retry()
    signal giveAccess()
    signal openPolicy()
    signal open(var link)
    signal renew(var link)
    signal copy(var link)
    signal update(var link)
    signal edit(var link)
    signal turnOff(var link)
    signal confirmTurnOff(var link)

    function openAccess() {
        giveAccess()
        if (places) places.openDriveAccess()
    }

    implicitWidth: 640
    implicitHeight: column.implicitHeight

    component Placeholder: Item {
        id: empty
        property string symbol
        property string title
        property string message
        default property alias actions: actionSlot.data
        Layout.fillWidth: true
        implicitHeight: emptyColumn.implicitHeight + 96
        Well { anchors.fill: parent; radius: 12 }
        ColumnLayout {
            id: emptyColumn
            objectName: "emptyColumn"
            y: 48
            width: parent.width
            spacing: 8
            Rectangle {
                objectName: "emptyMark"
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 4
                implicitWidth: 56
                implicitHeight: 56
                radius: 12
                color: page.palette_.surfaceRaised
                Symbol {
                    anchors.centerIn: parent
                    name: empty.symbol
                    font: Tokens.textStyle("title")
                    color: page.palette_.ink3
                    Accessible.ignored: true
                }
            }
            Text {
                objectName: "emptyTitle"
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.alignment: Qt.AlignHCenter
                text: empty.title
                font.family: Tokens.textStyle("body").family
                font.pixelSize: Tokens.textStyle("body").pixelSize
                font.weight: Font.DemiBold
                color: page.palette_.ink
            }
            Text {
                objectName: "emptyMessage"
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 480
                Layout.preferredWidth: Math.min(480, implicitWidth)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: empty.message
                font: Tokens.textStyle("callout")
                color: page.palette_.ink3
            }
            Item {
                id: actionSlot
                visible: children.length > 0
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 12
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
            }
        }
    }

    component Section: ColumnLayout {
        id: section
        property string title
        property var links: []
        Layout.fillWidth: true
        spacing: 12
        RowLayout {
            spacing: 8
            SectionHeader { objectName: "sectionHeader"; title: section.title; count: section.links.length }
        }
        ListView {
            id: rows
            objectName: "rows"
            // Where the list stands on the page, and how much of it lies above and below the view.
            readonly property real pageY: sections.y + section.y + y
            readonly property bool allShown: page.viewHeight < 0
            Layout.fillWidth: true
            // The page scrolls in its owner: the list takes its rows' height and builds only those
            // in the owner's view (margins below zero keep it from building the rest).
            Layout.preferredHeight: contentHeight
            displayMarginBeginning: allShown ? 0 : -Math.max(0, Math.min(height, page.viewTop - pageY))
            displayMarginEnd: allShown ? 0 : -Math.max(0, Math.min(height, pageY + height - (page.viewTop + page.viewHeight)))
            interactive: false
            spacing: 4
            model: section.links
            delegate: Item {
                id: shown
                // The section lists positions in the page's links.
                required property int modelData
                readonly property var link: page.model.links[modelData]
                objectName: "row-" + link.id
                width: rows.width
                // Too narrow for the row and its maker, the maker is cut at the row's edge.
                clip: true
                height: Math.max(56, linkRow.implicitHeight)
                Pressable {
                    objectName: "pressable"
                    anchors.fill: parent
                    radius: 12
                    selected: false
                    fills: true
                    onOpen: page.open(shown.link)
                    Rectangle { anchors.fill: parent; radius: 12; color: page.palette_.quietFill }
                }
                RowLayout {
                    anchors.fill: parent
                    spacing: 0
                    LinkRow {
                        id: linkRow
                        Layout.fillWidth: true
                        Layout.minimumWidth: minimumWidth
                        link: shown.link
                        showItem: true
                        editing: false
                        now: page.now
                        host: page.host
                        onRenew: l => page.renew(l)
                        onCopy: l => page.copy(l)
                        onUpdate: l => page.update(l)
                        onEdit: l => page.edit(l)
                        onTurnOff: l => page.turnOff(l)
                        onConfirmTurnOff: l => page.confirmTurnOff(l)
                    }
                    Item {
                        id: maker
                        objectName: "maker"
                        visible: page.everyone
                        Layout.preferredWidth: 120
                        Layout.maximumWidth: 120
                        Layout.minimumWidth: 120
                        implicitHeight: makerRow.implicitHeight
                        HoverHandler { id: makerHover }
                        HelpTip { text: "Made by " + (shown.link.creator || ""); shown: makerHover.hovered }
                        RowLayout {
                            id: makerRow
                            width: parent.width
                            spacing: 4
                            // The person looking has no name of theirs on the link; a neutral one draws the mark.
                            Avatar { name: shown.link.creator === "You" ? "Sam Lee" : (shown.link.creator || ""); size: 16 }
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: shown.link.creator || ""
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font: Tokens.textStyle("callout")
                                color: page.palette_.ink3
                            }
                        }
                    }
                }
            }
        }
    }

    ColumnLayout {
        id: column
        width: page.width
        spacing: 24

        // Header
        RowLayout {
            objectName: "pageHeader"
            Layout.fillWidth: true
            Layout.minimumHeight: 64
            spacing: 16
            Rectangle {
                objectName: "pageMark"
                implicitWidth: 56
                implicitHeight: 56
                radius: 12
                color: page.palette_.surfaceRaised
                border.color: page.palette_.edge
                Symbol {
                    anchors.centerIn: parent
                    name: "link"
                    font: Tokens.textStyle("title2")
                    color: page.palette_.ink2
                    Accessible.ignored: true
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 4
                Text {
                    objectName: "pageTitle"
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: "Links"
                    font.family: Tokens.font("title").family
                    font.pixelSize: Tokens.font("title").pixelSize
                    font.weight: Font.DemiBold
                    color: page.palette_.ink
                }
                Text {
                    objectName: "subtitle"
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Layout.fillWidth: true
                    text: page.p.subtitle
                    elide: Text.ElideRight
                    font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
                    color: page.palette_.ink3
                }
            }
            Item { Layout.preferredWidth: 16 }
            Key {
                objectName: "rulesKey"
                visible: page.p.rules !== ""
                symbol: "building.2"
                title: "Team link rules"
                help: page.p.rules
                onClicked: page.openPolicy()
            }
        }

        ShareNotice {
            objectName: "failedNotice"
            visible: page.phase === "failed"
            Layout.fillWidth: true
            symbol: "exclamationmark.triangle.fill"
            text: (page.model && page.model.sentence) || ""
            tint: page.palette_.signalWarning
            verb: "Try again"
            action: function() { page.retry() }
        }
        Placeholder {
            objectName: "deniedState"
            visible: page.phase === "denied"
            symbol: "lock"
            title: "Links aren\u2019t on for you"
            message: (page.model && page.model.sentence) || ""
        }
        RowLayout {
            objectName: "readingLine"
            visible: page.phase === "loading"
            spacing: 8
            Spinner { side: 16 }
            Text {
                textFormat: Text.PlainText
                text: "Reading your links\u2026"
                font: Tokens.textStyle("callout")
                color: page.palette_.ink3
            }
        }
        ShareNotice {
            objectName: "offlineNotice"
            visible: page.phase === "offline"
            Layout.fillWidth: true
            symbol: "wifi.slash"
            text: "You\u2019re offline. Links you sent still open for the people who have them. New links and changes wait for internet."
            tint: page.palette_.ink2
        }
        Placeholder {
            objectName: "unavailableState"
            visible: page.phase === "unavailable"
            symbol: "link"
            title: "Links are on their way"
            message: "Links aren\u2019t in this version of PELK DRIVE yet. When they arrive, you make them here and every link you send shows on this page."
            Key {
                objectName: "giveAccess"
                symbol: "key"
                title: "Give a teammate access"
                onClicked: page.openAccess()
            }
        }
        Placeholder {
            objectName: "noLinksState"
            visible: page.listed && page.p.shownCount === 0
            symbol: "link"
            title: page.p.noLinks
            message: "Select a file or folder and choose Share, or right-click it. Links you send land here with who opened them."
        }
        ColumnLayout {
            id: sections
            objectName: "linkSections"
            visible: page.listed && page.p.shownCount > 0
            Layout.fillWidth: true
            spacing: 24
            Section { objectName: "liveSection"; title: "Live"; links: parent.visible ? page.p.live : [] }
            Section {
                objectName: "endedSection"
                visible: page.p.endedCount > 0
                title: "Ended"
                links: parent.visible ? page.p.ended : []
            }
        }
    }
}
