import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings
import Pelk.People
import Pelk.DriveSettings

// A drive's General tab, drawn from its page (a DriveSettingsPage: the snapshot, who is looking,
// the colours, the service and the page's own state, which the tab's actions write): the offline
// line; one card (a placeholder while the team loads, the drive as a Guest sees it, or the name
// and colour sections, editable for a manager who is online); who manages the drive for someone
// who does not; and the drive in Files with the way to show it there.
ColumnLayout {
    id: general
    objectName: "driveGeneralTab"
    property var page: null
    // The present time a Guest's end is told from: the tab's making, or what a test gives it.
    property var now: new Date()

    readonly property var drive: page.drive
    readonly property var context: page.context
    readonly property bool online: !!context && context.online
    readonly property bool canEdit: drive.myAccess === "manage" && online
    readonly property bool loading: drive.teamLoading || !(context && context.teamLoaded)
    readonly property string card: loading ? "loading" : drive.isGuest ? "guest" : "drive"

    readonly property string shownName: page.name !== null ? page.name : drive.name
    readonly property string problem: GeneralTabRules.problem(shownName)
    readonly property bool unchanged: shownName === drive.name
    readonly property bool canSave: problem === "" && !unchanged && !page.saving
    readonly property string saveHelp: problem !== "" ? problem
                                     : unchanged ? "Type a new name to save it" : "Save the new name"

    spacing: 16

    // Return in the field: no save of a refused or unchanged name; a save already running is no
    // reason to wait.
    function submit() {
        if (problem !== "" || unchanged) return
        save()
    }
    function save() {
        page.saving = true
        const saved = GeneralTabRules.trimmed(shownName)
        page.keep(page.service ? page.service.renameDrive(drive.id, saved) : null, function(outcome) {
            page.saving = false
            page.outcome = outcome
            if (outcome.succeeded) page.name = null
        })
    }
    function pick(colour) {
        if (colour === page.shownColour || drive.colourBusy || !page.service) return
        page.picked = colour
        page.keep(page.service.setColour(drive.id, colour), function(outcome) {
            if (!outcome.succeeded) {
                page.picked = null
                page.outcome = outcome
                return
            }
            page.colourBegun = false
            page.colourPicks += 1
        })
    }
    function askManager() {
        page.keep(page.service.askManager(drive.id), function(outcome) { page.outcome = outcome })
    }

    NoticeLine {
        objectName: "offlineLine"
        Layout.fillWidth: true
        visible: !general.online && !general.drive.isGuest
        text: general.context ? general.context.offlineLine : ""
        tone: "quiet"
    }

    Loader {
        objectName: "card:" + general.card
        Layout.fillWidth: true
        sourceComponent: general.card === "loading" ? loadingCard : general.card === "guest" ? guestCard : driveCard
    }

    NoticeLine {
        objectName: "managersLine"
        Layout.fillWidth: true
        visible: !general.loading && general.online && general.drive.myAccess !== "manage"
        text: general.drive.managersLine + " manage this drive. Ask them to change it."
        tone: "quiet"
        action: general.page.service && general.page.service.soon.indexOf("askManager") < 0 ? "Ask a manager" : ""
        run: general.askManager
    }

    SettingsCard {
        objectName: "inFilesCard"
        Layout.fillWidth: true
        title: "In Files"
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            spacing: 12
            // The file manager's own icon; the folder symbol where the desktop has none to draw.
            Item {
                id: filesIcon
                objectName: "filesIcon"
                readonly property string source: DiskIcons.filesIcon()
                readonly property string showing: source !== "" && filesPicture.status === Image.Ready ? "file" : "symbol"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                Accessible.ignored: true
                Image {
                    id: filesPicture
                    anchors.fill: parent
                    visible: filesIcon.showing === "file"
                    source: filesIcon.source
                    asynchronous: false
                    sourceSize: Qt.size(64, 64)
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                }
                Symbol {
                    anchors.fill: parent
                    visible: filesIcon.showing === "symbol"
                    name: "folder"
                    font: Tokens.textStyle("title")
                    color: Environment.palette.ink2
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 4
                RowLayout {
                    objectName: "sidebarLine"
                    Layout.fillWidth: true
                    spacing: 4
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "PELK DRIVE \u25B8 " + general.drive.name
                    Text {
                        text: "PELK DRIVE"
                        textFormat: Text.PlainText
                        font.family: Tokens.textStyle("body").family
                        font.pixelSize: Tokens.textStyle("body").pixelSize
                        font.weight: Font.Medium
                        color: Environment.palette.ink
                        Accessible.ignored: true
                    }
                    Symbol {
                        name: "chevron.right"
                        Layout.preferredWidth: 10
                        Layout.preferredHeight: 10
                        font: Tokens.textStyle("caption")
                        color: Environment.palette.ink3
                        Accessible.ignored: true
                    }
                    CutName {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        text: general.drive.name
                        font.family: Tokens.textStyle("body").family
                        font.pixelSize: Tokens.textStyle("body").pixelSize
                        font.weight: Font.Medium
                        Accessible.ignored: true
                    }
                }
                Text {
                    objectName: "inFilesLine"
                    Layout.fillWidth: true
                    text: general.drive.mounted ? "In Files\u2019 sidebar, with its colour as the icon."
                                                : "In Files\u2019 sidebar once it\u2019s mounted. Show in Files mounts it."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Tokens.textStyle("callout")
                    color: Environment.palette.ink3
                }
            }
            KeyButton {
                id: showButton
                objectName: "showInFiles"
                Layout.leftMargin: 8
                text: "Show in Files"
                HoverHandler { id: showHover }
                HelpTip {
                    text: general.drive.mounted ? "Open " + general.drive.name + " in Files"
                                                : "Mounts " + general.drive.name + " first, then opens it in Files"
                    shown: showHover.hovered
                }
                onClicked: showInFiles.start(general.drive.id)
            }
            ShowInFiles {
                id: showInFiles
                service: general.page.service
                onRefused: sentence => general.page.outcome = GeneralTabRules.failed(sentence)
            }
        }
    }

    Component {
        id: loadingCard
        SettingsCard {
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 16
                Layout.bottomMargin: 16
                spacing: 24
                Rectangle {
                    objectName: "artworkPlaceholder"
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 96
                    implicitHeight: 96
                    radius: 12
                    color: Environment.palette.quietFillStrong
                }
                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    spacing: 16
                    SectionLabel { text: "Name" }
                    PlaceholderBar { implicitWidth: 240 }
                    SectionLabel { text: "Colour" }
                    PlaceholderBar { implicitWidth: 384 }
                }
            }
        }
    }

    Component {
        id: guestCard
        SettingsCard {
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 16
                Layout.bottomMargin: 16
                spacing: 24
                DriveArtwork {
                    Layout.alignment: Qt.AlignVCenter
                    colour: general.drive.colour
                }
                ColumnLayout {
                    Layout.alignment: Qt.AlignVCenter
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        objectName: "guestName"
                        Layout.fillWidth: true
                        text: general.drive.name
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font.family: Tokens.textStyle("title2").family
                        font.pixelSize: Tokens.textStyle("title2").pixelSize
                        font.weight: Font.DemiBold
                        color: Environment.palette.ink
                    }
                    AccessChip {
                        objectName: "accessChip"
                        visible: general.drive.myAccess !== ""
                        Layout.alignment: Qt.AlignLeft
                        title: GeneralTabRules.accessTitle(general.drive.myAccess)
                        symbol: GeneralTabRules.accessSymbol(general.drive.myAccess)
                    }
                    Text {
                        objectName: "guestLine"
                        Layout.fillWidth: true
                        text: general.drive.guestLine
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Tokens.textStyle("callout")
                        color: Environment.palette.ink2
                    }
                    EndsChip {
                        id: endsChip
                        objectName: "endsChip"
                        readonly property var chip: general.drive.guestEnds
                                                    ? GeneralTabRules.endsChip(general.drive.guestEnds, general.now)
                                                    : ({})
                        visible: !!general.drive.guestEnds
                        Layout.alignment: Qt.AlignLeft
                        text: chip.text || ""
                        amber: !!chip.amber
                        tip: chip.tip || ""
                    }
                }
            }
        }
    }

    Component {
        id: driveCard
        SettingsCard {
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 16
                Layout.bottomMargin: 16
                spacing: 24
                DriveArtwork {
                    objectName: "driveArtwork"
                    Layout.alignment: Qt.AlignTop
                    colour: general.page.shownColour
                }
                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    spacing: 24

                    // The name section.
                    ColumnLayout {
                        objectName: "nameSection"
                        Layout.fillWidth: true
                        spacing: 8
                        SectionLabel { text: "Name" }
                        Text {
                            id: readOnlyName
                            objectName: "readOnlyName"
                            visible: !general.canEdit
                            Layout.fillWidth: true
                            text: general.drive.name
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            font.family: Tokens.textStyle("title2").family
                            font.pixelSize: Tokens.textStyle("title2").pixelSize
                            font.weight: Font.DemiBold
                            color: Environment.palette.ink
                            HoverHandler { id: nameHover }
                            HelpTip { text: readOnlyName.text; shown: nameHover.hovered }
                        }
                        RowLayout {
                            objectName: "nameRow"
                            visible: general.canEdit
                            Layout.fillWidth: true
                            spacing: 8
                            RoundedField {
                                id: nameField
                                objectName: "nameField"
                                Layout.fillWidth: true
                                Layout.maximumWidth: 384
                                implicitHeight: Math.max(28, contentHeight + topPadding + bottomPadding)
                                placeholderText: "Name"
                                text: general.shownName
                                focus: general.page.nameFocused
                                Accessible.name: "Drive name"
                                background: Rectangle {
                                    radius: 8
                                    color: Environment.palette.quietFill
                                    border.width: 1
                                    border.color: Environment.palette.edgeStrong
                                    FieldFocus { on: nameField.activeFocus; radius: 8 }
                                }
                                onActiveFocusChanged: general.page.nameFocused = activeFocus
                                onTextEdited: {
                                    const kept = GeneralTabRules.cut(text)
                                    if (kept !== text) text = kept
                                    general.page.name = kept
                                }
                                onAccepted: general.submit()
                            }
                            Text {
                                objectName: "nameCount"
                                text: GeneralTabRules.count(general.shownName) + " / " + GeneralTabRules.limit
                                textFormat: Text.PlainText
                                font: Tokens.monospacedDigits(Tokens.textStyle("caption"))
                                color: Environment.palette.ink3
                            }
                            KeyButton {
                                id: saveButton
                                objectName: "saveName"
                                prominent: true
                                text: general.page.saving ? "Saving\u2026" : "Save"
                                enabled: general.canSave
                                HoverHandler { id: saveHover }
                                HelpTip { text: general.saveHelp; shown: saveHover.hovered }
                                onClicked: general.save()
                            }
                        }
                        Text {
                            objectName: "nameProblem"
                            visible: general.canEdit && !general.unchanged && general.problem !== ""
                            Layout.fillWidth: true
                            text: general.problem
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Tokens.textStyle("callout")
                            color: Environment.palette.signalWarning
                        }
                        NoticeLine {
                            objectName: "renamedLine"
                            visible: general.canEdit && general.drive.renamedLine !== ""
                            Layout.fillWidth: true
                            text: general.drive.renamedLine
                            tone: "warning"
                        }
                        NoticeLine {
                            objectName: "savedNote"
                            visible: general.canEdit && general.drive.savedNote !== ""
                            Layout.fillWidth: true
                            text: general.drive.savedNote
                            tone: "success"
                        }
                    }

                    // The colour section.
                    ColumnLayout {
                        objectName: "colourSection"
                        Layout.fillWidth: true
                        spacing: 8
                        RowLayout {
                            spacing: 8
                            SectionLabel { text: "Colour" }
                            Text {
                                objectName: "colourName"
                                text: general.page.shownColour.replace(/-/g, " ")
                                textFormat: Text.PlainText
                                font: Tokens.textStyle("callout")
                                color: Environment.palette.ink2
                            }
                        }
                        Flow {
                            objectName: "colourGrid"
                            visible: general.canEdit
                            Layout.fillWidth: true
                            spacing: 8
                            Repeater {
                                model: general.canEdit ? general.page.colours : []
                                ColourTile {
                                    required property string modelData
                                    objectName: "colourTile:" + modelData
                                    colour: modelData
                                    selected: modelData === general.page.shownColour
                                    pick: () => general.pick(modelData)
                                }
                            }
                        }
                        NoticeLine {
                            objectName: "colourLine"
                            visible: general.canEdit && general.page.colourOutcome !== undefined
                            Layout.fillWidth: true
                            text: general.page.colourOutcome !== undefined ? general.page.colourOutcome.sentence : ""
                            tone: general.page.colourOutcome !== undefined ? GeneralTabRules.tone(general.page.colourOutcome) : "quiet"
                        }
                        Text {
                            objectName: "colourHint"
                            visible: general.canEdit && general.page.colourOutcome === undefined
                            Layout.fillWidth: true
                            text: "Every device that mounts " + general.drive.name + " shows this colour in Files."
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Tokens.textStyle("callout")
                            color: Environment.palette.ink3
                        }
                        RowLayout {
                            objectName: "readOnlyColour"
                            visible: !general.canEdit
                            Layout.fillWidth: true
                            spacing: 8
                            ColourTile {
                                objectName: "readOnlyTile"
                                enabled: false
                                colour: general.drive.colour
                                selected: true
                            }
                            Text {
                                Layout.fillWidth: true
                                text: "Every device that mounts " + general.drive.name + " shows this colour."
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Tokens.textStyle("callout")
                                color: Environment.palette.ink3
                            }
                        }
                    }
                }
            }
        }
    }
}
