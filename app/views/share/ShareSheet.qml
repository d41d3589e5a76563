import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.Share

// The share sheet, exactly 640 wide, its height its content's: the header (the well of what is
// shared, its name and line, the close glyph on Escape); the body (the phase's notice, then the
// new-link form or the list of links with the new-link row; the notice alone when links are
// refused or not in this version); and the foot (the end-to-end note, "Give a teammate access
// instead", then "Done" or the Send key). `fields` are the window's (its sheets' `share`),
// `sheets` the window's sheets, whose close and openDriveAccess it calls; every other request
// leaves as a signal. The draft and whether the options are open are its controller's, taken once
// from the first fields; the draft leaves only as Send's argument.
FluidGlass {
    id: sheet
    objectName: "shareSheet"
    property var fields: ({})
    property QtObject sheets: null
    property alias now: share.now
    property QtObject host: ViewEnvironment.confirmHost
    readonly property alias controller: share
    readonly property var v: share.view
    readonly property var palette_: Environment.palette
    readonly property bool ready: v.phase === "ready"

    signal retry()
    // The new link's copy key: no link; a row's: that link.
    signal copy(var link)
    signal newLink()
    // The link to ask about turning off, or null to stop asking.
    signal confirmTurnOff(var link)
    signal turnOff(var link)
    signal send(var draft)
    signal renew(var link)
    signal update(var link)
    signal edit(var link)
    signal giveAccess()
    signal closed()

    function close() {
        closed()
        if (sheets) sheets.close()
    }
    function openAccess() {
        giveAccess()
        if (sheets) sheets.openDriveAccess()
    }
    function askTurnOff(link) {
        if (host) {
            const h = host
            h.ask(ShareValues.linkRow(link, true, 0).question, function(answer) {
                if (answer !== "verb") return
                h.dismiss()
                sheet.turnOff(link)
            })
        } else {
            sheet.confirmTurnOff(link)
        }
    }

    // Its owner's slot is sized by what the sheet asks for.
    implicitWidth: 640
    width: 640
    implicitHeight: column.implicitHeight
    height: implicitHeight
    radius: 12
    Accessible.role: Accessible.Dialog
    Accessible.name: (v.name || "") + ", dialog"
    Keys.onEscapePressed: sheet.close()

    ShareSheetController {
        id: share
        fields: sheet.fields
    }

    // What a screen reader reads of the sheet's sentences.
    component Callout: Text {
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font: Tokens.textStyle("callout")
        color: sheet.palette_.ink3
    }
    component Heading: Text {
        textFormat: Text.PlainText
        font.family: Tokens.textStyle("callout").family
        font.pixelSize: Tokens.textStyle("callout").pixelSize
        font.weight: Font.Medium
        color: sheet.palette_.ink2
    }
    component Rule: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: sheet.palette_.edge
    }

    // A person's row content: their mark, name over address, the role line and, given `remove`,
    // the remove key; 48 high.
    component PersonLine: RowLayout {
        id: line
        property var person: ({})
        property string role: ""
        property bool removable: false
        signal remove()
        spacing: 12
        Avatar {
            visible: !!line.person.teammate
            name: line.person.shownName || ""
            size: 28
        }
        Rectangle {
            visible: !line.person.teammate
            implicitWidth: 28
            implicitHeight: 28
            radius: 14
            color: sheet.palette_.quietFill
            Symbol {
                anchors.centerIn: parent
                name: "envelope"
                font: Tokens.textStyle("callout")
                color: sheet.palette_.ink2
                Accessible.ignored: true
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            spacing: 0
            Text {
                objectName: "personName"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: line.person.shownName || ""
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Tokens.textStyle("body")
                color: sheet.palette_.ink
            }
            Text {
                objectName: "personEmail"
                textFormat: Text.PlainText
                visible: line.person.name !== undefined && line.person.name !== null
                Layout.fillWidth: true
                text: line.person.email || ""
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Tokens.textStyle("caption")
                color: sheet.palette_.ink3
            }
        }
        Item { Layout.preferredWidth: 8 }
        Text {
            objectName: "personRole"
            textFormat: Text.PlainText
            text: line.role
            font: Tokens.textStyle("callout")
            color: sheet.palette_.ink3
        }
        GlyphButton {
            id: removeKey
            objectName: "removePerson"
            visible: line.removable
            Accessible.name: "Remove " + (line.person.shownName || "")
            contentItem: Item { Symbol { anchors.centerIn: parent; name: "xmark"; color: removeKey.glyphColour; width: 10; height: 10 } }
            onClicked: line.remove()
            HelpTip { text: removeKey.Accessible.name; shown: removeKey.hovered }
        }
    }

    // The options of a link: who can open it with the people picker, the password, the end, the
    // download button and the version. The new-link form and an open editor show the same ones,
    // over the one draft.
    component LinkOptions: ColumnLayout {
        spacing: 12
        ColumnLayout {
            objectName: "whoCanOpen"
            Layout.fillWidth: true
            spacing: 4
            Heading { text: "Who can open" }
            ChoiceRail {
                objectName: "audienceRail"
                Layout.fillWidth: true
                label: "Who can open"
                choices: [{ value: false, label: "Anyone with the link" }, { value: true, label: "Only people I invite" }]
                picked: !!sheet.v.invited
                allowed: function(value) { return !!sheet.v.external || value === true }
                why: sheet.v.teamLine || ""
                onPick: value => share.setInvited(value)
            }
            SymbolLabel {
                objectName: "teamLine"
                visible: !sheet.v.external
                Layout.fillWidth: true
                symbol: "building.2"
                text: sheet.v.teamLine || ""
                font: Tokens.textStyle("callout")
                color: sheet.palette_.ink2
            }
        }
        ColumnLayout {
            objectName: "peoplePicker"
            visible: !!sheet.v.invited
            Layout.fillWidth: true
            spacing: 8
            Item {
                objectName: "searchField"
                Layout.fillWidth: true
                implicitHeight: Math.max(32, search.implicitHeight + 12)
                Well { anchors.fill: parent; radius: 8 }
                RowLayout {
                    x: 12
                    width: parent.width - 24
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Symbol { name: "magnifyingglass"; font: Tokens.textStyle("body"); color: sheet.palette_.ink3 }
                    TextInput {
                        id: search
                        objectName: "searchInput"
                        Layout.fillWidth: true
                        clip: true
                        text: sheet.v.query || ""
                        onTextEdited: share.setQuery(text)
                        font: Tokens.textStyle("body")
                        color: sheet.palette_.ink
                        selectByMouse: true
                        Accessible.name: sheet.v.placeholder || ""
                        Text {
                            objectName: "searchPlaceholder"
                            textFormat: Text.PlainText
                            visible: search.text === ""
                            text: sheet.v.placeholder || ""
                            font: search.font
                            color: sheet.palette_.ink3
                        }
                    }
                }
            }
            Rectangle {
                objectName: "suggestions"
                visible: (sheet.v.suggestions || []).length > 0
                Layout.fillWidth: true
                implicitHeight: suggestionColumn.implicitHeight + 8
                radius: 12
                color: sheet.palette_.surfaceRaised
                border.color: sheet.palette_.edge
                Column {
                    id: suggestionColumn
                    x: 4
                    y: 4
                    width: parent.width - 8
                    Repeater {
                        model: sheet.v.suggestions || []
                        RowButton {
                            id: suggestion
                            required property var modelData
                            objectName: "suggestion-" + modelData.email
                            width: suggestionColumn.width
                            height: 48
                            radius: 8
                            rest: "transparent"
                            lit: !!modelData.lit
                            hovers: true
                            fills: true
                            padding: 0
                            leftPadding: 8
                            rightPadding: 8
                            Accessible.name: modelData.shownName
                            onClicked: share.addPerson(modelData)
                            contentItem: PersonLine {
                                person: suggestion.modelData
                                role: "Teammate"
                            }
                            TapHandler {
                                acceptedButtons: Qt.RightButton
                                onTapped: suggestionMenu.popup()
                            }
                            ContextMenu {
                                id: suggestionMenu
                                entries: [{ id: "copy", title: "Copy email", symbol: "envelope", enabled: true, destructive: false,
                                            isDivider: false, shortcut: "",
                                            run: function() { share.copyEmail(suggestion.modelData.email) } }]
                            }
                        }
                    }
                }
            }
            RowLayout {
                objectName: "pickedHeading"
                visible: (sheet.v.people || []).length > 0
                Layout.fillWidth: true
                Heading { objectName: "peopleCount"; text: sheet.v.peopleCount || "" }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "codeLine"
                    textFormat: Text.PlainText
                    visible: text !== ""
                    text: sheet.v.codeLine || ""
                    font: Tokens.textStyle("callout")
                    color: sheet.palette_.ink3
                }
            }
            ListView {
                id: picked
                objectName: "pickedList"
                visible: count > 0
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(240, contentHeight)
                clip: true
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                model: sheet.v.people || []
                delegate: Item {
                    id: pickedRow
                    required property var modelData
                    objectName: "picked-" + modelData.email
                    width: picked.width
                    height: 48
                    PersonLine {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        person: pickedRow.modelData
                        role: pickedRow.modelData.role
                        removable: true
                        onRemove: share.removePerson(pickedRow.modelData.email)
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: pickedMenu.popup()
                    }
                    ContextMenu {
                        id: pickedMenu
                        objectName: "pickedMenu"
                        entries: [
                            { id: "copy", title: "Copy email", symbol: "envelope", enabled: true, destructive: false,
                              isDivider: false, shortcut: "", run: function() { share.copyEmail(pickedRow.modelData.email) } },
                            { id: "divider", title: "", symbol: "", enabled: false, destructive: false, isDivider: true,
                              shortcut: "", run: function() {} },
                            { id: "remove", title: "Remove " + pickedRow.modelData.shownName, symbol: "person.badge.minus",
                              enabled: true, destructive: false, isDivider: false, shortcut: "",
                              run: function() { share.removePerson(pickedRow.modelData.email) } }
                        ]
                    }
                }
            }
            Callout {
                objectName: "pickerHint"
                visible: (sheet.v.people || []).length === 0
                text: sheet.v.hint || ""
            }
            Callout { objectName: "codeNote"; text: "Each confirms with a one-time code sent to that email." }
        }
        OptionRow {
            objectName: "passwordOption"
            Layout.fillWidth: true
            title: "Password"
            line: sheet.v.passwordLine || ""
            SettingsSwitch {
                objectName: "passwordSwitch"
                label: "Password"
                enabled: !sheet.v.passwordLocked
                checked: !!sheet.v.password
                onToggled: {
                    const on = checked
                    checked = Qt.binding(() => !!sheet.v.password)
                    share.setPassword(on)
                }
            }
        }
        RowLayout {
            objectName: "passwordField"
            visible: !!sheet.v.password
            Layout.fillWidth: true
            spacing: 8
            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(28, bullets.implicitHeight + 8)
                Well { anchors.fill: parent; radius: 8 }
                Text {
                    id: bullets
                    textFormat: Text.PlainText
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"
                    font: Tokens.textStyle("callout")
                    color: sheet.palette_.ink
                }
            }
            // What it reveals is left for when links carry a password.
            Key { objectName: "showPassword"; title: "Show" }
        }
        ColumnLayout {
            objectName: "expiryChoice"
            Layout.fillWidth: true
            spacing: 4
            Heading { text: "Expires" }
            ChoiceRail {
                objectName: "expiryRail"
                Layout.fillWidth: true
                label: "Expires"
                choices: sheet.v.expiries || []
                picked: sheet.v.expiry
                allowed: function(value) {
                    for (const e of sheet.v.expiries || []) if (e.value === value) return e.allowed
                    return false
                }
                why: sheet.v.maxDaysLine || ""
                onPick: value => share.setExpiry(value)
            }
            SymbolLabel {
                objectName: "maxDaysLine"
                visible: (sheet.v.maxDaysLine || "") !== ""
                Layout.fillWidth: true
                symbol: "building.2"
                text: sheet.v.maxDaysLine || ""
                font: Tokens.textStyle("callout")
                color: sheet.palette_.ink2
            }
        }
        OptionRow {
            objectName: "downloadOption"
            Layout.fillWidth: true
            title: "Hide the download button"
            line: sheet.v.downloadLine || ""
            lineTint: sheet.v.downloadQuiet ? sheet.palette_.ink3 : sheet.palette_.ink2
            SettingsSwitch {
                objectName: "downloadSwitch"
                label: "Hide the download button"
                enabled: !sheet.v.downloadLocked
                checked: !!sheet.v.hideDownload
                onToggled: {
                    const on = checked
                    checked = Qt.binding(() => !!sheet.v.hideDownload)
                    share.setHideDownload(on)
                }
            }
        }
        OptionRow {
            objectName: "versionOption"
            visible: !!sheet.v.versionShown
            Layout.fillWidth: true
            title: "Version"
            line: sheet.v.versionLine || ""
            // What updating a link to the newer version does waits for links themselves.
            Key { objectName: "updateVersion"; visible: !!sheet.v.newer; title: "Update link" }
        }
    }

    ColumnLayout {
        id: column
        width: sheet.width
        spacing: 0

        // Header
        RowLayout {
            objectName: "shareHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 16
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            spacing: 12
            KindWell {
                objectName: "kindWell"
                symbol: sheet.v.kindSymbol || "doc"
                side: 40
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 2
                Text {
                    objectName: "subjectName"
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Layout.fillWidth: true
                    text: sheet.v.name || ""
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font.family: Tokens.font("title").family
                    font.pixelSize: Tokens.font("title").pixelSize
                    font.weight: Font.DemiBold
                    color: sheet.palette_.ink
                }
                Text {
                    objectName: "subjectDetail"
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Layout.fillWidth: true
                    text: sheet.v.detail || ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
                    color: sheet.palette_.ink3
                }
            }
            GlyphButton {
                id: closeGlyph
                objectName: "closeShare"
                Accessible.name: "Close"
                contentItem: Item { Symbol { anchors.centerIn: parent; name: "xmark"; color: closeGlyph.glyphColour; width: 14; height: 14 } }
                onClicked: sheet.close()
                HelpTip { text: "Close"; shown: closeGlyph.hovered }
            }
        }

        // Body
        ColumnLayout {
            objectName: "shareBody"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 16
            spacing: 16

            ShareNotice {
                objectName: "failedNotice"
                visible: sheet.v.phase === "failed"
                Layout.fillWidth: true
                symbol: "exclamationmark.triangle.fill"
                text: sheet.v.sentence || ""
                tint: sheet.palette_.signalWarning
                verb: "Try again"
                action: function() { sheet.retry() }
            }
            ShareNotice {
                objectName: "deniedNotice"
                visible: sheet.v.phase === "denied"
                Layout.fillWidth: true
                symbol: "lock"
                text: sheet.v.sentence || ""
                tint: sheet.palette_.ink2
            }
            RowLayout {
                objectName: "loadingLine"
                visible: sheet.v.phase === "loading"
                spacing: 8
                Spinner { side: 16 }
                Text {
                    textFormat: Text.PlainText
                    text: "Reading links to " + (sheet.v.name || "") + "\u2026"
                    font: Tokens.textStyle("callout")
                    color: sheet.palette_.ink3
                }
            }
            ShareNotice {
                objectName: "offlineNotice"
                visible: sheet.v.phase === "offline"
                Layout.fillWidth: true
                symbol: "wifi.slash"
                text: "You\u2019re offline. A link needs internet. Your choices stay here until you\u2019re back."
                tint: sheet.palette_.ink2
            }
            Item {
                objectName: "unavailableCard"
                visible: sheet.v.phase === "unavailable"
                Layout.fillWidth: true
                implicitHeight: cardColumn.implicitHeight + 32
                Well { anchors.fill: parent; radius: 12 }
                ColumnLayout {
                    id: cardColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    Text {
                        objectName: "cardTitle"
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: "Links are on their way"
                        font.family: Tokens.textStyle("body").family
                        font.pixelSize: Tokens.textStyle("body").pixelSize
                        font.weight: Font.DemiBold
                        color: sheet.palette_.ink
                    }
                    Callout {
                        objectName: "cardBody"
                        text: "Links aren\u2019t in this version of PELK DRIVE yet. When they arrive, you make them here and every link you send shows on this page."
                    }
                    Callout {
                        objectName: "cardUntil"
                        text: "Until then, give a teammate access to the drive and they open it in their own Files."
                    }
                }
            }

            // The new-link form
            ColumnLayout {
                objectName: "newLinkForm"
                visible: sheet.v.body === "form"
                Layout.fillWidth: true
                spacing: 16
                ShareNotice {
                    objectName: "copiedNotice"
                    visible: (sheet.v.copied || "") !== ""
                    Layout.fillWidth: true
                    symbol: "checkmark"
                    text: sheet.v.copied || ""
                    tint: sheet.palette_.signalSuccess
                }
                LinkField {
                    objectName: "linkField"
                    Layout.fillWidth: true
                    url: sheet.v.url || ""
                    key: sheet.v.key || ""
                    copied: !!sheet.v.isCopied
                    copyEnabled: sheet.ready
                    onCopy: sheet.copy(null)
                }
                RowButton {
                    id: toggle
                    objectName: "optionsToggle"
                    Layout.fillWidth: true
                    radius: 12
                    selected: false
                    rest: sheet.palette_.quietFill
                    lit: false
                    hovers: true
                    fills: true
                    padding: 0
                    Accessible.name: sheet.v.audienceLine || ""
                    onClicked: share.toggleOptions()
                    HelpTip { text: sheet.v.toggleTip || ""; shown: toggle.hovered }
                    contentItem: Item {
                        implicitHeight: toggleRow.implicitHeight + 16
                        RowLayout {
                            id: toggleRow
                            x: 8
                            y: 8
                            width: parent.width - 16
                            spacing: 12
                            Rectangle {
                                implicitWidth: 32
                                implicitHeight: 32
                                radius: 8
                                color: sheet.palette_.quietFill
                                Symbol {
                                    anchors.centerIn: parent
                                    name: sheet.v.toggleSymbol || "link"
                                    font: Tokens.textStyle("body")
                                    color: sheet.palette_.ink2
                                    Accessible.ignored: true
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.minimumWidth: 0
                                spacing: 2
                                Text {
                                    objectName: "audienceLine"
                                    textFormat: Text.PlainText
                                    text: sheet.v.audienceLine || ""
                                    font.family: Tokens.textStyle("body").family
                                    font.pixelSize: Tokens.textStyle("body").pixelSize
                                    font.weight: Font.Medium
                                    color: sheet.palette_.ink
                                }
                                Text {
                                    objectName: "toggleLine"
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: sheet.v.toggleLine || ""
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: Tokens.textStyle("callout")
                                    color: sheet.palette_.ink3
                                }
                            }
                            Item { Layout.preferredWidth: 8 }
                            Symbol {
                                objectName: "chevron"
                                name: "chevron.down"
                                rotation: share.options ? 180 : 0
                                font: Tokens.textStyle("caption")
                                color: sheet.palette_.ink3
                                Accessible.ignored: true
                            }
                        }
                    }
                }
                Rectangle {
                    objectName: "optionsBox"
                    visible: share.options
                    opacity: share.options ? 1 : 0
                    Behavior on opacity { enabled: !sheet.Environment.motionStill; NumberAnimation { duration: 150 } }
                    Layout.fillWidth: true
                    implicitHeight: formOptions.implicitHeight + 24
                    radius: 12
                    color: "transparent"
                    border.color: sheet.palette_.edge
                    LinkOptions {
                        id: formOptions
                        x: 12
                        y: 12
                        width: parent.width - 24
                    }
                }
            }

            // The links made to the item
            ColumnLayout {
                objectName: "linkList"
                visible: sheet.v.body === "list"
                Layout.fillWidth: true
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    SectionLabel { objectName: "listHeading"; text: sheet.v.listHeading || "" }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "liveCount"
                        textFormat: Text.PlainText
                        text: sheet.v.liveCount || ""
                        font: Tokens.textStyle("caption")
                        color: sheet.palette_.ink3
                    }
                }
                ListView {
                    id: cards
                    objectName: "linkCards"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(384, contentHeight)
                    clip: true
                    spacing: 4
                    interactive: contentHeight > height
                    boundsBehavior: Flickable.StopAtBounds
                    model: sheet.v.body === "list" ? sheet.v.links : []
                    delegate: Rectangle {
                        id: card
                        required property var modelData
                        objectName: "card-" + modelData.id
                        width: cards.width
                        height: cardColumn2.implicitHeight
                        radius: 12
                        color: modelData.editing ? sheet.palette_.quietFillStrong : sheet.palette_.quietFill
                        ColumnLayout {
                            id: cardColumn2
                            width: parent.width
                            spacing: 0
                            LinkRow {
                                objectName: "linkRow"
                                Layout.fillWidth: true
                                link: card.modelData.link
                                showItem: false
                                editing: card.modelData.editing
                                now: sheet.now
                                host: sheet.host
                                onRenew: l => sheet.renew(l)
                                onCopy: l => sheet.copy(l)
                                onUpdate: l => sheet.update(l)
                                onEdit: l => sheet.edit(l)
                                onTurnOff: l => sheet.turnOff(l)
                                onConfirmTurnOff: l => sheet.confirmTurnOff(l)
                            }
                            Rectangle {
                                objectName: "turnOffPanel"
                                visible: card.modelData.confirming
                                Layout.fillWidth: true
                                Layout.leftMargin: 8
                                Layout.rightMargin: 8
                                Layout.bottomMargin: 8
                                implicitHeight: panelColumn.implicitHeight + 24
                                radius: 8
                                color: sheet.palette_.destructiveSurface
                                border.color: sheet.palette_.destructiveBorder
                                ColumnLayout {
                                    id: panelColumn
                                    objectName: "turnOffColumn"
                                    x: 12
                                    y: 12
                                    width: parent.width - 24
                                    spacing: 8
                                    Text {
                                        objectName: "turnOffTitle"
                                        textFormat: Text.PlainText
                                        Layout.fillWidth: true
                                        wrapMode: Text.Wrap
                                        text: card.modelData.confirm.title || ""
                                        font.family: Tokens.textStyle("body").family
                                        font.pixelSize: Tokens.textStyle("body").pixelSize
                                        font.weight: Font.DemiBold
                                        color: sheet.palette_.ink
                                    }
                                    Text {
                                        objectName: "turnOffText"
                                        textFormat: Text.PlainText
                                        Layout.fillWidth: true
                                        wrapMode: Text.Wrap
                                        text: card.modelData.confirm.text || ""
                                        font: Tokens.textStyle("callout")
                                        color: sheet.palette_.ink2
                                    }
                                    RowLayout {
                                        Layout.fillWidth: true
                                        spacing: 8
                                        Item { Layout.fillWidth: true }
                                        Key {
                                            objectName: "keepOn"
                                            title: card.modelData.confirm.cancel || ""
                                            onClicked: sheet.confirmTurnOff(null)
                                        }
                                        Key {
                                            id: verbKey
                                            objectName: "turnOffVerb"
                                            title: card.modelData.confirm.verb || ""
                                            contentItem: Text {
                                                textFormat: Text.PlainText
                                                text: verbKey.title
                                                font.family: verbKey.font.family
                                                font.pixelSize: verbKey.font.pixelSize
                                                font.weight: Font.Medium
                                                horizontalAlignment: Text.AlignHCenter
                                                verticalAlignment: Text.AlignVCenter
                                                color: sheet.palette_.destructiveText
                                            }
                                            onClicked: sheet.turnOff(card.modelData.link)
                                        }
                                    }
                                }
                            }
                            ColumnLayout {
                                objectName: "linkEditor"
                                visible: card.modelData.editing
                                Layout.fillWidth: true
                                Layout.leftMargin: 12
                                Layout.rightMargin: 12
                                Layout.bottomMargin: 12
                                spacing: 12
                                Rule {}
                                Rectangle {
                                    Layout.fillWidth: true
                                    implicitHeight: editorOptions.implicitHeight + 24
                                    radius: 12
                                    color: "transparent"
                                    border.color: sheet.palette_.edge
                                    LinkOptions {
                                        id: editorOptions
                                        x: 12
                                        y: 12
                                        width: parent.width - 24
                                    }
                                }
                                RowLayout {
                                    Layout.fillWidth: true
                                    Callout {
                                        text: "Changes apply to this link right away. Its address stays the same."
                                    }
                                    Key {
                                        id: offKey
                                        objectName: "editorTurnOff"
                                        title: "Turn off link"
                                        enabled: sheet.ready
                                        contentItem: Text {
                                            textFormat: Text.PlainText
                                            text: offKey.title
                                            font.family: offKey.font.family
                                            font.pixelSize: offKey.font.pixelSize
                                            font.weight: Font.Medium
                                            horizontalAlignment: Text.AlignHCenter
                                            verticalAlignment: Text.AlignVCenter
                                            color: sheet.palette_.destructiveText
                                            opacity: offKey.enabled ? 1 : 0.45
                                        }
                                        onClicked: sheet.askTurnOff(card.modelData.link)
                                    }
                                }
                            }
                        }
                    }
                }
                // The new-link row, on a dashed outline.
                Item {
                    objectName: "newLinkRow"
                    Layout.fillWidth: true
                    implicitHeight: newRow.implicitHeight + 16
                    Shape {
                        id: dashed
                        objectName: "dashedEdge"
                        anchors.fill: parent
                        antialiasing: true
                        // The stroke runs half a point in, so the whole line lies inside the edge.
                        readonly property real e: 0.5
                        readonly property real r: 12 - e
                        readonly property real w: width - e
                        readonly property real h: height - e
                        ShapePath {
                            strokeColor: sheet.palette_.edge
                            strokeWidth: 1
                            strokeStyle: ShapePath.DashLine
                            // In widths of the stroke, which is 1.
                            dashPattern: [4, 4]
                            fillColor: "transparent"
                            startX: dashed.e + dashed.r
                            startY: dashed.e
                            PathLine { x: dashed.w - dashed.r; y: dashed.e }
                            PathArc { x: dashed.w; y: dashed.e + dashed.r; radiusX: dashed.r; radiusY: dashed.r }
                            PathLine { x: dashed.w; y: dashed.h - dashed.r }
                            PathArc { x: dashed.w - dashed.r; y: dashed.h; radiusX: dashed.r; radiusY: dashed.r }
                            PathLine { x: dashed.e + dashed.r; y: dashed.h }
                            PathArc { x: dashed.e; y: dashed.h - dashed.r; radiusX: dashed.r; radiusY: dashed.r }
                            PathLine { x: dashed.e; y: dashed.e + dashed.r }
                            PathArc { x: dashed.e + dashed.r; y: dashed.e; radiusX: dashed.r; radiusY: dashed.r }
                        }
                    }
                    RowLayout {
                        id: newRow
                        x: 8
                        y: 8
                        width: parent.width - 16
                        spacing: 12
                        Item {
                            implicitWidth: 32
                            implicitHeight: 32
                            Symbol {
                                anchors.centerIn: parent
                                name: "plus"
                                font: Tokens.textStyle("body")
                                color: sheet.palette_.ink2
                                Accessible.ignored: true
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            spacing: 2
                            Text {
                                textFormat: Text.PlainText
                                text: "New link"
                                font.family: Tokens.textStyle("body").family
                                font.pixelSize: Tokens.textStyle("body").pixelSize
                                font.weight: Font.Medium
                                color: sheet.palette_.ink
                            }
                            Text {
                                objectName: "newLinkLine"
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: sheet.v.newLinkLine || ""
                                elide: Text.ElideRight
                                font: Tokens.textStyle("callout")
                                color: sheet.palette_.ink3
                            }
                        }
                        Key {
                            objectName: "newLinkKey"
                            symbol: "link"
                            title: "New link"
                            enabled: !!sheet.v.newLinkEnabled
                            onClicked: sheet.newLink()
                        }
                    }
                }
            }
        }

        // Foot
        Rule {}
        ColumnLayout {
            objectName: "shareFoot"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            spacing: 12
            SymbolLabel {
                objectName: "endToEnd"
                // Where links are not in this version there is no link for a key to travel in.
                visible: sheet.v.phase !== "unavailable"
                Layout.fillWidth: true
                symbol: "lock"
                text: "End-to-end encrypted. The key travels in the link, so PELK DRIVE\u2019s servers never see it."
                font: Tokens.textStyle("callout")
                color: sheet.palette_.ink3
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                RowButton {
                    id: accessKey
                    objectName: "giveAccess"
                    radius: 6
                    selected: false
                    rest: "transparent"
                    lit: false
                    hovers: true
                    fills: true
                    padding: 0
                    Accessible.name: "Give a teammate access instead"
                    onClicked: sheet.openAccess()
                    HelpTip { text: "Open Access, where teammates get a whole drive in their own Files"; shown: accessKey.hovered }
                    contentItem: Item {
                        implicitWidth: accessText.implicitWidth + 16
                        implicitHeight: Math.max(28, accessText.implicitHeight)
                        Text {
                            id: accessText
                            textFormat: Text.PlainText
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Give a teammate access instead"
                            font.family: Tokens.textStyle("callout").family
                            font.pixelSize: Tokens.textStyle("callout").pixelSize
                            font.weight: Font.Medium
                            color: sheet.palette_.ink2
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                Key {
                    objectName: "doneKey"
                    visible: !!sheet.v.done
                    title: "Done"
                    onClicked: sheet.close()
                }
                Key {
                    objectName: "sendKey"
                    visible: !sheet.v.done
                    symbol: "paperplane"
                    prominent: true
                    title: sheet.v.send ? sheet.v.send.title : "Send"
                    help: sheet.v.send ? sheet.v.send.help : ""
                    enabled: !!sheet.v.send && sheet.v.send.enabled
                    onClicked: sheet.send(share.draft)
                }
            }
        }
    }
}
