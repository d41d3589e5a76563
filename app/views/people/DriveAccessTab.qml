import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.People
import Pelk.Settings

// A drive's Access tab, standing on the window's places, their live object and the drive's id:
// the top notice; for a Guest their own access; else who can open the drive (two cards, the role
// guide's glyph and the note under them), the people header with the search and "Add people",
// the composer, the change card, the outcome line, and the people, grouped by how they reach the
// drive. Its state and flows are its DriveAccessController's; `personOpened` asks to show someone
// on the Team page.
Item {
    id: tab
    objectName: "driveAccessTab"
    property QtObject places: null
    property QtObject live: null
    property var driveID: null
    // The confirmation host; the window's, unless a test hands one.
    property QtObject host: ViewEnvironment.confirmHost
    signal personOpened(string person)
    readonly property alias controller: access
    readonly property var v: access.view
    readonly property var palette_: Environment.palette

    implicitHeight: column.implicitHeight

    DriveAccessController {
        id: access
        live: tab.live
        driveID: tab.driveID ? String(tab.driveID) : ""
        host: tab.host
        roleGuide: guideSheet
        onPersonOpened: (person) => tab.personOpened(person)
    }
    Component {
        id: guideSheet
        RoleGuideSheet {
            // The sheet's own `tab` would hide this view's id: the controller is read by its own.
            role: access.view.role || "member"
            myAccess: access.view.myAccess || ""
            forDrive: true
            close: function() { if (tab.host) tab.host.sheet = null }
        }
    }

    ColumnLayout {
        id: column
        width: tab.width
        spacing: 24

        NoticeLine {
            objectName: "topNotice"
            visible: !!tab.v.notice
            Layout.fillWidth: true
            text: tab.v.notice ? tab.v.notice.text : ""
            action: tab.v.notice ? tab.v.notice.action : ""
            run: function() { tab.v.notice.action === "Sign in" ? access.signIn() : access.askManager() }
        }

        // A Guest's own access
        RowLayout {
            objectName: "guestPanel"
            visible: !!tab.v.guestView
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            spacing: 16
            Avatar { name: tab.v.guest ? tab.v.guest.name : ""; size: 40 }
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    text: "Your access"
                    font.family: Tokens.textStyle("body").family
                    font.pixelSize: Tokens.textStyle("body").pixelSize
                    font.weight: Font.Medium
                    color: tab.palette_.ink
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: tab.v.guest ? tab.v.guest.line : ""
                    font: Tokens.textStyle("callout")
                    color: tab.palette_.ink3
                }
            }
            Item { Layout.minimumWidth: 8 }
            EndsChip {
                visible: !!(tab.v.guest && tab.v.guest.ends)
                text: tab.v.guest && tab.v.guest.ends ? tab.v.guest.ends.text : ""
                amber: tab.v.guest && tab.v.guest.ends ? tab.v.guest.ends.amber : false
                tip: tab.v.guest && tab.v.guest.ends ? tab.v.guest.ends.tip : ""
            }
            AccessChip {
                visible: !!(tab.v.guest && tab.v.guest.level)
                title: tab.v.guest && tab.v.guest.level ? tab.v.guest.level.title : ""
                symbol: tab.v.guest && tab.v.guest.level ? tab.v.guest.level.symbol : ""
            }
        }

        // Who can open the drive
        ColumnLayout {
            objectName: "whoSection"
            visible: !tab.v.guestView
            Layout.fillWidth: true
            spacing: 8
            RowLayout {
                Layout.leftMargin: 4
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    text: tab.v.whoTitle || ""
                    font.family: Tokens.textStyle("callout").family
                    font.pixelSize: Tokens.textStyle("callout").pixelSize
                    font.weight: Font.DemiBold
                    color: tab.palette_.ink2
                }
                GlyphButton {
                    id: guideGlyph
                    objectName: "roleGuideButton"
                    Accessible.name: "What can each role do?"
                    contentItem: Symbol { name: "questionmark.circle"; color: parent.glyphColour; width: 16; height: 16 }
                    onClicked: access.showRoleGuide()
                    HelpTip { text: "What can each role do?"; shown: guideGlyph.hovered }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                // A count for a model, so that a new view redraws the cards instead of making them
                // again inside a layout that is arranging them.
                Repeater {
                    model: 2
                    WhoCard {
                        required property int index
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredWidth: 1
                        card_: (tab.v.whoCards || [])[index] || ({})
                        choose: function(who) { access.choose(who) }
                    }
                }
            }
            Text {
                objectName: "whoNote"
                textFormat: Text.PlainText
                visible: !!tab.v.whoNote
                Layout.leftMargin: 4
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: tab.v.whoNote || ""
                font: Tokens.textStyle("callout")
                color: tab.palette_.ink3
            }
        }

        // The people header
        RowLayout {
            objectName: "peopleHeader"
            visible: !tab.v.guestView
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "peopleTitle"
                    textFormat: Text.PlainText
                    text: tab.v.peopleTitle || ""
                    font.family: Tokens.textStyle("headline").family
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: tab.palette_.ink
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Each person\u2019s level here, and why they have it."
                    font: Tokens.textStyle("callout")
                    color: tab.palette_.ink3
                }
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
            Rectangle {
                objectName: "peopleSearch"
                visible: !!tab.v.showSearch
                Layout.preferredWidth: 240
                Layout.preferredHeight: 28
                radius: 8
                color: tab.palette_.quietFill
                border.width: 1
                border.color: tab.palette_.edgeStrong
                FieldFocus { anchors.fill: parent; radius: 8; on: search.activeFocus }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 4
                    Symbol { name: "magnifyingglass"; font: Tokens.textStyle("caption"); color: tab.palette_.ink3 }
                    TextInput {
                        id: search
                        Layout.fillWidth: true
                        clip: true
                        font: Tokens.textStyle("body")
                        color: tab.palette_.ink
                        text: access.search
                        onTextEdited: access.search = text
                        Accessible.name: "Search people"
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            visible: search.text.length === 0
                            text: "Search people"
                            font: search.font
                            color: tab.palette_.ink3
                        }
                    }
                }
            }
            Tag {
                visible: tab.v.trailing === "soon"
                text: "Coming soon"
                HoverHandler { id: soonHover }
                HelpTip { text: "Adding people to a drive arrives in a later version. Nobody was added."; shown: soonHover.hovered }
            }
            KeyButton {
                objectName: "addPeopleKey"
                visible: tab.v.trailing === "add"
                prominent: true
                text: "Add people"
                enabled: !!tab.v.addEnabled
                onClicked: access.openComposer()
                HoverHandler { id: addHover }
                HelpTip { text: tab.v.addTip || ""; shown: addHover.hovered }
            }
        }

        AddPeopleComposer {
            visible: !tab.v.guestView && !!access.composer
            Layout.fillWidth: true
            composer: access.composer
        }

        AccessChangeCard {
            objectName: "changeCard"
            visible: !tab.v.guestView && !!tab.v.change
            Layout.fillWidth: true
            change: tab.v.change || ({})
            saving: !!tab.v.saving
            signedIn: !!tab.v.signedIn
            cancel: function() { access.cancelChange() }
            save: function() { access.saveChange() }
        }

        NoticeLine {
            objectName: "outcomeLine"
            visible: !tab.v.guestView && !!tab.v.outcome
            Layout.fillWidth: true
            text: tab.v.outcome ? tab.v.outcome.sentence : ""
            tone: tab.v.outcome ? tab.v.outcome.tone : "quiet"
            action: tab.v.outcome && tab.v.outcome.retry ? "Try again" : ""
            run: function() { access.runRetry() }
        }

        // The people
        SettingsCard {
            objectName: "peoplePlaceholder"
            visible: !tab.v.guestView && tab.v.phase === "loading"
            Layout.fillWidth: true
            Repeater {
                model: 5
                ColumnLayout {
                    required property int index
                    width: parent ? parent.width : 0
                    spacing: 0
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.minimumHeight: 48
                        spacing: 12
                        Rectangle { width: 32; height: 32; radius: 16; color: tab.palette_.quietFillStrong }
                        ColumnLayout {
                            spacing: 8
                            PlaceholderBar { Layout.preferredWidth: 96 }
                            PlaceholderBar { Layout.preferredWidth: 144 }
                        }
                        Item { Layout.fillWidth: true }
                        PlaceholderBar { Layout.preferredWidth: 96 }
                    }
                    Rectangle { visible: index < 4; Layout.fillWidth: true; Layout.preferredHeight: 1; color: tab.palette_.edge }
                }
            }
        }
        AccessEmpty {
            objectName: "unavailableCard"
            visible: !tab.v.guestView && tab.v.phase === "unavailable"
            Layout.fillWidth: true
            symbol: "person.2"
            heading: "The list of people arrives in a later version"
            line: tab.v.sentence || ""
        }
        NoticeLine {
            objectName: "failedLine"
            visible: !tab.v.guestView && tab.v.phase === "failed"
            Layout.fillWidth: true
            tone: "warning"
            text: tab.v.sentence || ""
            action: "Try again"
            run: function() { access.retryLoad() }
        }
        AccessEmpty {
            objectName: "emptyState"
            visible: !tab.v.guestView && !!tab.v.empty
            Layout.fillWidth: true
            symbol: tab.v.empty ? tab.v.empty.symbol : ""
            heading: tab.v.empty ? tab.v.empty.title : ""
            line: tab.v.empty ? tab.v.empty.line : ""
        }
        Text {
            objectName: "noMatch"
            textFormat: Text.PlainText
            visible: !tab.v.guestView && !!tab.v.noMatch
            text: tab.v.noMatch || ""
            font: Tokens.textStyle("callout")
            color: tab.palette_.ink3
        }
        ListView {
            id: list
            objectName: "peopleList"
            visible: !tab.v.guestView && tab.v.phase === "loaded"
            Layout.fillWidth: true
            Layout.preferredHeight: contentHeight
            interactive: false
            model: access.rows
            section.property: "group"
            section.delegate: AccessGroupHeader {
                required property string section
                width: list.width
                title: section
                info: (tab.v.groups || {})[section] || ({})
            }
            delegate: PersonRow {
                required property var modelData
                width: list.width
                row: modelData
                tab: access
                // A clear 16 under each group's last row.
                height: implicitHeight + (modelData.last ? 16 : 0)
            }
        }
    }
}
