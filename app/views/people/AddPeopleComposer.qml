import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.People
import Pelk.Settings

// The panel a manager adds teammates in (`composer`, an AddPeopleController): the title and its
// close glyph; the picked people as chips in the search field, wrapping like words, and the team's
// matches under it (or, with no team list, the warning and its Try again); the level, and with a
// Guest picked when the Guests' access ends; the outcome line; the role guide's link, the
// invitation hint, Cancel and the add key. Return picks the first match that can be picked;
// Delete in an empty field takes the last chip away; Escape closes.
Rectangle {
    id: panel
    objectName: "addPeopleComposer"
    property QtObject composer: null
    readonly property var v: composer ? composer.view : ({})
    readonly property var palette_: Environment.palette
    implicitHeight: column.implicitHeight + 48
    radius: 12
    color: palette_.quietFill
    border.width: 1
    border.color: palette_.edgeStrong
    Keys.onEscapePressed: if (composer) composer.close()

    ColumnLayout {
        id: column
        x: 24; y: 24
        width: panel.width - 48
        spacing: 16
        RowLayout {
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: panel.v.title || ""
                elide: Text.ElideRight
                font.family: Tokens.textStyle("headline").family
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: panel.palette_.ink
            }
            GlyphButton {
                id: closeGlyph
                objectName: "closeComposer"
                Accessible.name: "Close Add people"
                contentItem: Symbol { name: "xmark"; color: parent.glyphColour; width: 16; height: 16 }
                onClicked: panel.composer.close()
                HelpTip { text: "Close"; shown: closeGlyph.hovered }
            }
        }
        NoticeLine {
            objectName: "teamListNotice"
            visible: !!panel.v.rosterEmpty
            Layout.fillWidth: true
            tone: "warning"
            text: "The team list couldn\u2019t be read, so there\u2019s nobody to pick yet. Nobody was added."
            action: "Try again"
            run: function() { panel.composer.reloadTeam() }
        }
        ColumnLayout {
            visible: !panel.v.rosterEmpty
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                objectName: "tokenField"
                Layout.fillWidth: true
                implicitHeight: Math.max(28, flow.height + 8)
                radius: 8
                color: panel.palette_.quietFill
                border.width: 1
                border.color: panel.palette_.edgeStrong
                FieldFocus { anchors.fill: parent; radius: 8; on: field.activeFocus }
                // The whole field takes the keyboard, as one box reads: a click past the chips and
                // the text, where the search has not grown yet, goes to the search.
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.IBeamCursor
                    onPressed: field.forceActiveFocus()
                }
                FlowRow {
                    id: flow
                    x: 4; y: 4
                    width: parent.width - 8
                    spacing: 4
                    Repeater {
                        model: (panel.v.chips || []).length
                        PickedChip {
                            required property int index
                            member: (panel.v.chips || [])[index] || ({})
                            remove: function() { panel.composer.unpick(member.id) }
                        }
                    }
                    TextInput {
                        id: field
                        objectName: "teamSearch"
                        width: Math.max(240, implicitWidth)
                        height: 20
                        focus: true
                        verticalAlignment: TextInput.AlignVCenter
                        font: Tokens.textStyle("body")
                        color: panel.palette_.ink
                        text: panel.composer ? panel.composer.search : ""
                        onTextEdited: panel.composer.search = text
                        Accessible.name: "Search the team"
                        Keys.onReturnPressed: panel.composer.pickFirstMatch()
                        Keys.onEnterPressed: panel.composer.pickFirstMatch()
                        Keys.onPressed: (event) => {
                            if ((event.key === Qt.Key_Backspace || event.key === Qt.Key_Delete) && panel.composer.deleteBackward())
                                event.accepted = true
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            visible: field.text.length === 0
                            text: panel.v.placeholder || ""
                            font: field.font
                            color: panel.palette_.ink3
                        }
                    }
                }
            }
            ColumnLayout {
                visible: (panel.v.matches || []).length > 0
                Layout.fillWidth: true
                spacing: 0
                Repeater {
                    model: (panel.v.matches || []).length
                    MatchRow {
                        required property int index
                        Layout.fillWidth: true
                        match: (panel.v.matches || [])[index] || ({})
                        pick: function() { panel.composer.pick(match.id) }
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                visible: (panel.v.matches || []).length === 0
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: panel.v.noMatch || ""
                font: Tokens.textStyle("callout")
                color: panel.palette_.ink3
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 24
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 8
                SectionLabel { text: "Access" }
                SegmentWell {
                    objectName: "levelWell"
                    label: "Access"
                    options: (panel.v.levels || []).map(l => ({ value: l.raw, title: l.title }))
                    selection: panel.v.level
                    onSelectionChanged: if (panel.composer && selection !== undefined && selection !== panel.v.level) panel.composer.setLevel(selection)
                }
                Text { textFormat: Text.PlainText; text: panel.v.levelDescription || ""; font: Tokens.textStyle("callout"); color: panel.palette_.ink3 }
                Text {
                    textFormat: Text.PlainText
                    visible: !!panel.v.levelNote
                    text: panel.v.levelNote || ""
                    font: Tokens.textStyle("callout")
                    color: panel.palette_.ink3
                }
            }
            ColumnLayout {
                objectName: "guestsColumn"
                visible: !!panel.v.pickedHasGuest
                Layout.alignment: Qt.AlignTop
                spacing: 8
                SectionLabel { text: "Guests\u2019 access ends" }
                SegmentWell {
                    label: "Guests\u2019 access ends"
                    options: (panel.v.ends || []).map((title, i) => ({ value: i, title: title }))
                    selection: panel.v.endIndex
                    onSelectionChanged: if (panel.composer && selection !== undefined && selection !== panel.v.endIndex) panel.composer.setEnds(selection)
                }
                Text { textFormat: Text.PlainText; text: panel.v.guestEndsLine || ""; font: Tokens.textStyle("callout"); color: panel.palette_.ink3 }
            }
            Item { Layout.fillWidth: true }
        }
        NoticeLine {
            objectName: "composerOutcome"
            visible: !!panel.v.outcome
            Layout.fillWidth: true
            text: panel.v.outcome ? panel.v.outcome.sentence : ""
            tone: panel.v.outcome ? panel.v.outcome.tone : "quiet"
            action: panel.v.outcome && panel.v.outcome.retry ? "Try again" : ""
            run: function() { panel.composer.runOutcomeAction() }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            KeyButton {
                objectName: "roleGuideLink"
                text: "What can each role do?"
                small: true
                onClicked: panel.composer.guide()
            }
            Text { textFormat: Text.PlainText; text: "Someone new? Invite them from Team first."; font: Tokens.textStyle("callout"); color: panel.palette_.ink3 }
            Item { Layout.fillWidth: true }
            KeyButton { objectName: "cancelAdd"; text: "Cancel"; onClicked: panel.composer.close() }
            KeyButton {
                objectName: "addKey"
                prominent: true
                text: panel.v.addTitle || "Add"
                enabled: !!panel.v.addEnabled
                onClicked: panel.composer.confirmAdd()
                HoverHandler { id: addHover }
                HelpTip { text: panel.v.addTip || ""; shown: addHover.hovered }
            }
        }
    }
}
