import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.People
import Pelk.Settings
import Pelk.Share
import Pelk.Team

// The People tab of the team place, standing on the window's places and their live object: the
// header ("People" over the team's summary, the role guide's glyph and, for those who run the
// team, "Invite"), the last action's outcome, then by the phase a notice, the progress row, the
// placeholder well, or the list of members with the open person card (352 wide) beside it, 24
// apart throughout. Its state and flows are its TeamPeopleController's.
Item {
    id: page
    objectName: "teamPeople"
    property QtObject places: null
    property QtObject live: null
    // The confirmation host; the window's, unless a test hands one.
    property QtObject host: ViewEnvironment.confirmHost
    readonly property alias controller: people
    readonly property var v: people.view
    readonly property var palette_: Environment.palette
    readonly property bool runs: !!v.runs

    implicitHeight: column.implicitHeight

    TeamPeopleController {
        id: people
        live: page.live
        places: page.places
        host: page.host
        roleGuide: guideSheet
    }
    Component.onCompleted: people.begin()
    Component {
        id: guideSheet
        RoleGuideSheet {
            role: people.view.guideRole || "member"
            forDrive: false
            close: function() { if (page.host) page.host.sheet = null }
        }
    }

    component InviteKey: Key {
        symbol: "person.badge.plus"
        title: "Invite"
        prominent: true
        onClicked: people.invite()
    }

    ColumnLayout {
        id: column
        width: page.width
        spacing: 24

        PageHeader {
            objectName: "peopleHeader"
            Layout.fillWidth: true
            symbol: "person.2"
            title: "People"
            line: page.v.summary || ""
            RowLayout {
                spacing: 8
                GlyphButton {
                    id: guideGlyph
                    objectName: "roleGuideButton"
                    Accessible.name: "What can each role do?"
                    contentItem: Symbol { name: "questionmark.circle"; color: parent.glyphColour; width: 16; height: 16 }
                    onClicked: people.showRoleGuide()
                    HelpTip { text: "What can each role do?"; shown: guideGlyph.hovered }
                }
                InviteKey {
                    objectName: "headerInvite"
                    visible: page.runs
                    enabled: !!page.v.inviteEnabled
                    help: page.v.inviteHelp || ""
                }
            }
        }

        NoticeLine {
            objectName: "outcomeLine"
            visible: !!page.v.outcome
            Layout.fillWidth: true
            text: page.v.outcome ? page.v.outcome.text : ""
            tone: page.v.outcome ? page.v.outcome.tone : "quiet"
        }

        ShareNotice {
            objectName: "failedNotice"
            visible: page.v.phase === "failed"
            Layout.fillWidth: true
            symbol: "exclamationmark.triangle.fill"
            text: page.v.sentence || ""
            tint: page.palette_.signalWarning
            verb: "Try again"
            action: function() { people.retry() }
        }
        ShareNotice {
            objectName: "deniedNotice"
            visible: page.v.phase === "denied"
            Layout.fillWidth: true
            symbol: "lock"
            text: page.v.sentence || ""
        }

        RowLayout {
            objectName: "progressRow"
            visible: page.v.phase === "loading"
            spacing: 8
            Spinner { side: 16 }
            Text {
                textFormat: Text.PlainText
                text: "Reading who is on " + (page.v.org || "") + "\u2026"
                font: Tokens.textStyle("callout")
                color: page.palette_.ink3
            }
        }

        // The team list cannot be read in this version.
        Item {
            objectName: "placeholderWell"
            visible: page.v.phase === "unavailable"
            Layout.fillWidth: true
            implicitHeight: placeholder.implicitHeight + 96
            Well { anchors.fill: parent; radius: 12 }
            ColumnLayout {
                id: placeholder
                y: 48
                width: parent.width
                spacing: 8
                Rectangle {
                    objectName: "placeholderTile"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 4
                    implicitWidth: 56
                    implicitHeight: 56
                    radius: 12
                    color: page.palette_.surfaceRaised
                    Symbol { anchors.centerIn: parent; name: "person.2"; font: Tokens.textStyle("title"); color: page.palette_.ink3 }
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignHCenter
                    text: "Your team shows here soon"
                    font.family: Tokens.textStyle("body").family
                    font.pixelSize: Tokens.textStyle("body").pixelSize
                    font.weight: Font.DemiBold
                    color: page.palette_.ink
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: 480
                    Layout.preferredWidth: Math.min(480, implicitWidth)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "The team list isn\u2019t in this version of PELK DRIVE yet. Inviting a Member works today: they sign in with the email you invite, then you approve their device in Account."
                    font: Tokens.textStyle("callout")
                    color: page.palette_.ink3
                }
                InviteKey {
                    objectName: "placeholderInvite"
                    visible: page.runs
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 12
                }
            }
        }

        ShareNotice {
            objectName: "offlineNotice"
            visible: !!page.v.offlineNotice
            Layout.fillWidth: true
            symbol: "wifi.slash"
            text: "You\u2019re offline. This is the team as it was when you were last online. Changes wait for internet."
        }
        ShareNotice {
            objectName: "viewerNotice"
            visible: !!page.v.viewerNotice
            Layout.fillWidth: true
            symbol: "eye"
            text: "Only the Owner and Admins add or change people. Ask one of them."
        }

        // Just the viewer so far.
        Item {
            objectName: "emptyWell"
            visible: !!page.v.empty
            Layout.fillWidth: true
            implicitHeight: empty.implicitHeight + 32
            Well { anchors.fill: parent; radius: 12 }
            RowLayout {
                id: empty
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 16
                Item {
                    implicitWidth: 40
                    implicitHeight: 40
                    Symbol { anchors.centerIn: parent; name: "person.2"; font: Tokens.textStyle("title3"); color: page.palette_.ink2 }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        textFormat: Text.PlainText
                        text: "It\u2019s just you so far"
                        font.family: Tokens.textStyle("body").family
                        font.pixelSize: Tokens.textStyle("body").pixelSize
                        font.weight: Font.DemiBold
                        color: page.palette_.ink
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: "Invite someone and pick the drives they open. Guests open only what you pick, until a date you set."
                        font: Tokens.textStyle("callout")
                        color: page.palette_.ink3
                    }
                }
                InviteKey { objectName: "emptyInvite"; visible: page.runs }
            }
        }

        RowLayout {
            objectName: "memberList"
            visible: !!page.v.list
            Layout.fillWidth: true
            spacing: 24
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 4
                Repeater {
                    model: page.v.rows || []
                    MemberRow {
                        required property var modelData
                        objectName: "member-" + modelData.id
                        Layout.fillWidth: true
                        row: modelData
                        tab: people
                    }
                }
            }
            PersonCard {
                objectName: "personCard"
                visible: !!page.v.card
                Layout.preferredWidth: 352
                Layout.maximumWidth: 352
                Layout.alignment: Qt.AlignTop
                card: page.v.card || ({})
                tab: people
            }
        }
    }
}
