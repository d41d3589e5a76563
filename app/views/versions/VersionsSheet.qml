import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.Share
import Pelk.Versions

// The versions of one file, 640 wide, as tall as its content: the header (the kind, the name with
// its path as help, the summary, Close), the body for the controller's phase (reading, the current
// version and the earlier ones by day, a folder, an unmounted drive, a failed list), the outcome
// of the last restore or copy, and, over a list of earlier versions, the footer with the
// selection and its keys. The sheet keeps only the selection; everything else is the controller's.
// Restore asks `confirmHost` first when there is one. Escape closes.
FocusScope {
    id: sheet
    required property VersionsController controller
    property var confirmHost: null
    property var close: function() {}
    property var mount: function() {}
    // The id text of the picked earlier version, or "".
    property string selected: ""

    readonly property var palette_: Environment.palette
    readonly property bool loaded: controller.phase === "loaded"
    readonly property bool hasEarlier: loaded && controller.earlier.count > 0
    readonly property bool scrolls: controller.earlier.count >= 7
    readonly property bool picked: selected !== "" && controller.isEarlier(selected)

    width: 640
    implicitHeight: column.implicitHeight
    height: implicitHeight
    focus: true
    Keys.onEscapePressed: sheet.close()

    // The selection stays only on a version that is still an earlier one.
    Connections {
        target: sheet.controller
        function onModelChanged() {
            if (sheet.selected !== "" && !sheet.controller.isEarlier(sheet.selected)) sheet.selected = ""
        }
    }

    function toggle(id) { selected = selected === id ? "" : id }
    function confirmAndRestore(id) {
        if (!controller.isEarlier(id)) return
        if (!confirmHost) {
            controller.restoreVersion(id)
            return
        }
        confirmHost.ask(controller.restoreConfirm(id), function(answer) {
            if (answer !== "verb") return
            sheet.controller.restoreVersion(id)
            sheet.confirmHost.dismiss()
        })
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: sheet.palette_.surface
        border.color: sheet.palette_.edge
    }

    ColumnLayout {
        id: column
        width: sheet.width
        spacing: 0

        // Header.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 16
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            spacing: 12
            KindWell {
                objectName: "kindWell"
                symbol: sheet.controller.kindSymbol
                side: 40
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    id: title
                    objectName: "sheetTitle"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: sheet.controller.shownName
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font.family: Tokens.font("title").family
                    font.pixelSize: Tokens.font("title").pixelSize
                    font.weight: Font.DemiBold
                    color: sheet.palette_.ink
                    HoverHandler { id: titleHover }
                    HelpTip { text: sheet.controller.path; shown: titleHover.hovered }
                }
                Text {
                    objectName: "summary"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: sheet.controller.summaryLine
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
                    color: sheet.palette_.ink3
                }
            }
            GlyphButton {
                objectName: "closeButton"
                Accessible.name: "Close"
                HelpTip { text: "Close"; shown: parent.hovered }
                onClicked: sheet.close()
                contentItem: Symbol {
                    name: "xmark"
                    color: parent.glyphColour
                    font: Tokens.textStyle("body")
                }
            }
        }

        // Body.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 16
            spacing: 16

            ShareNotice {
                objectName: "offlineNotice"
                Layout.fillWidth: true
                visible: sheet.controller.offline && sheet.loaded
                symbol: "wifi.slash"
                text: "You\u2019re offline. These are the versions this device knows about. A restore made now uploads when you\u2019re back online."
                tint: sheet.palette_.ink2
            }

            Item {
                objectName: "reading"
                visible: sheet.controller.phase === "loading"
                Layout.fillWidth: true
                Layout.preferredHeight: 96
                Well { anchors.fill: parent; radius: 12 }
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Spinner { side: 14; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        textFormat: Text.PlainText
                        text: "Reading versions\u2026"
                        font: Tokens.textStyle("callout")
                        color: sheet.palette_.ink3
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            VersionsEmpty {
                objectName: "folderState"
                visible: sheet.controller.phase === "folder"
                Layout.fillWidth: true
                symbol: "folder"
                title: "Folders don\u2019t have versions"
                message: "Each file inside keeps its own. Right-click a file and choose Versions."
            }

            VersionsEmpty {
                objectName: "unmountedState"
                visible: sheet.controller.phase === "unmounted"
                Layout.fillWidth: true
                symbol: "externaldrive"
                title: "Mount " + sheet.controller.drive + " to see its versions"
                message: "PELK DRIVE reads them from the drive once it\u2019s mounted."
                buttonSymbol: "externaldrive.badge.plus"
                buttonTitle: "Mount"
                run: function() { sheet.mount() }
            }

            ShareNotice {
                objectName: "failedNotice"
                Layout.fillWidth: true
                visible: sheet.controller.phase === "failed"
                symbol: "exclamationmark.triangle"
                text: sheet.controller.failedText
                tint: sheet.palette_.signalWarning
                verb: "Try again"
                action: function() { sheet.controller.load() }
            }

            // The current version.
            Settle {
                objectName: "currentCard"
                visible: sheet.loaded && sheet.controller.current !== undefined
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(56, currentRow.implicitHeight + 16)
                value: sheet.controller.current ? sheet.controller.current.id : ""
                onAppear: false
                // Another version became current; the card arriving with the first list is no change.
                done: function(oldValue, newValue) { return oldValue !== "" && oldValue !== newValue }
                Rectangle {
                    width: parent.width
                    height: parent.height
                    radius: 12
                    color: sheet.palette_.quietFill
                    Accessible.role: Accessible.StaticText
                    Accessible.name: sheet.controller.current
                                     ? sheet.controller.current.stamp + ", " + sheet.controller.current.size + ", Current" : ""
                    RowLayout {
                        id: currentRow
                        x: 12
                        width: parent.width - 24
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        readonly property var item: sheet.controller.item
                        Poster {
                            objectName: "currentPoster"
                            visible: !!currentRow.item && (currentRow.item.kind === "video" || currentRow.item.kind === "still")
                            Layout.preferredWidth: 64
                            Layout.preferredHeight: 36
                            item: currentRow.item
                            tint: sheet.palette_.quietFillStrong
                            radius: 6
                            letterbox: true
                            quiet: false
                            Accessible.ignored: true
                        }
                        ColumnLayout {
                            spacing: 4
                            Text {
                                objectName: "currentStamp"
                                textFormat: Text.PlainText
                                text: sheet.controller.current ? sheet.controller.current.stamp : ""
                                font: {
                                    const f = Tokens.monospacedDigits(Tokens.textStyle("callout"))
                                    f.weight = Font.Medium
                                    return f
                                }
                                color: sheet.palette_.ink
                            }
                            Row {
                                spacing: 4
                                readonly property bool resident: !!currentRow.item && !currentRow.item.residencyUnknown
                                                                 && currentRow.item.badge !== ""
                                ResidencyMark {
                                    objectName: "currentResidency"
                                    visible: parent.resident
                                    badge: visible ? currentRow.item.badge : "cloud"
                                    progress: visible ? currentRow.item.progress : undefined
                                    paused: false
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    objectName: "currentSize"
                                    textFormat: Text.PlainText
                                    text: !sheet.controller.current ? ""
                                          : parent.resident ? currentRow.item.stateText + " \u00b7 " + sheet.controller.current.size
                                          : sheet.controller.current.size
                                    maximumLineCount: 1
                                    font: Tokens.monospacedDigits(Tokens.textStyle("caption"))
                                    color: sheet.palette_.ink3
                                }
                            }
                        }
                        Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
                        Tag { text: "Current" }
                    }
                }
            }

            VersionsEmpty {
                objectName: "noEarlierState"
                visible: sheet.loaded && sheet.controller.earlier.count === 0
                Layout.fillWidth: true
                symbol: "clock.arrow.circlepath"
                title: "No earlier versions yet"
                message: sheet.controller.noEarlierText
            }

            // The earlier versions by day.
            ListView {
                id: list
                objectName: "earlierList"
                visible: sheet.hasEarlier
                Layout.fillWidth: true
                Layout.preferredHeight: sheet.scrolls ? 384 : contentHeight
                interactive: sheet.scrolls
                clip: sheet.scrolls
                spacing: 4
                model: sheet.controller.earlier
                section.property: "heading"
                section.criteria: ViewSection.FullString
                section.labelPositioning: sheet.scrolls ? (ViewSection.InlineLabels | ViewSection.CurrentLabelAtStart)
                                                        : ViewSection.InlineLabels
                section.delegate: Rectangle {
                    required property string section
                    objectName: "dayHeader"
                    width: ListView.view.width
                    height: label.implicitHeight + 12
                    color: sheet.scrolls ? sheet.palette_.surface : "transparent"
                    readonly property string heading: section
                    SectionLabel {
                        id: label
                        y: 8
                        text: parent.section
                    }
                }
                delegate: VersionRow {
                    width: ListView.view.width
                    isSelected: sheet.selected === versionId
                    isBusy: sheet.controller.busy && sheet.controller.actVersion === versionId
                    actsAllowed: !sheet.controller.busy
                    toggle: function() { sheet.toggle(versionId) }
                    askRestore: function() {
                        sheet.selected = versionId
                        sheet.confirmAndRestore(versionId)
                    }
                    saveCopy: function() { sheet.controller.saveCopyOf(versionId) }
                }
                footer: Text {
                    objectName: "moreNote"
                    textFormat: Text.PlainText
                    visible: sheet.controller.moreNote !== ""
                    width: ListView.view.width
                    height: visible ? implicitHeight + 8 : 0
                    topPadding: 8
                    text: sheet.controller.moreNote
                    wrapMode: Text.Wrap
                    font: Tokens.textStyle("caption")
                    color: sheet.palette_.ink3
                }
            }

            NoticeLine {
                objectName: "outcome"
                Layout.fillWidth: true
                readonly property string act: sheet.controller.act
                visible: act === "restored" || act === "copied" || act === "failed"
                text: sheet.controller.actText
                tone: act === "failed" ? "warning" : "success"
            }
        }

        // Footer.
        ColumnLayout {
            objectName: "footer"
            visible: sheet.hasEarlier
            Layout.fillWidth: true
            spacing: 0
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: sheet.palette_.edge
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.topMargin: 16
                Layout.bottomMargin: 16
                spacing: 12
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Symbol {
                        Layout.alignment: Qt.AlignTop
                        name: "arrow.uturn.backward"
                        font: Tokens.textStyle("callout")
                        color: sheet.palette_.ink3
                        Accessible.ignored: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: "Restore keeps the version there now in this list, so nothing is lost."
                        wrapMode: Text.Wrap
                        font: Tokens.textStyle("callout")
                        color: sheet.palette_.ink3
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        objectName: "selectionText"
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: sheet.controller.earlier.count >= 0 ? sheet.controller.selectionText(sheet.selected) : ""
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
                        color: sheet.palette_.ink3
                    }
                    Key {
                        objectName: "copyKey"
                        symbol: "plus.square.on.square"
                        title: sheet.controller.act === "copying" ? "Saving\u2026" : "Save as a copy"
                        help: sheet.picked ? sheet.controller.copyHelp(sheet.selected) : ""
                        enabled: sheet.picked && !sheet.controller.busy
                        onClicked: sheet.controller.saveCopyOf(sheet.selected)
                    }
                    Key {
                        objectName: "restoreKey"
                        symbol: "arrow.uturn.backward"
                        title: sheet.controller.act === "restoring" ? "Restoring\u2026" : "Restore"
                        prominent: true
                        help: sheet.picked ? sheet.controller.restoreHelp(sheet.selected) : ""
                        enabled: sheet.picked && !sheet.controller.busy
                        onClicked: sheet.confirmAndRestore(sheet.selected)
                    }
                }
            }
        }
    }
}
