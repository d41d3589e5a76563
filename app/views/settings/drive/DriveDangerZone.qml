import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.DriveSettings

// A drive's Danger zone, for its Owners and Admins (nothing for anyone else): the card that
// retires the drive, with what that does as three tiles, the 30 days it is kept as a timeline,
// and the notices of the session, the retire's state and the last answer. Retiring asks the
// confirmation host for the typed name first; with no host nothing happens. The state and the
// outcome are the tab's own from its first answer on; before that the snapshot's state is shown.
// The page (a DriveSettingsPage) keeps the service's calls until they answer.
ColumnLayout {
    id: zone
    objectName: "driveDangerZone"
    property var page: null
    property var drive: page ? page.drive : null
    property var context: page ? page.context : null
    property QtObject service: page ? page.service : null
    property QtObject host: ViewEnvironment.confirmHost
    // The present time the timeline is told from: the tab's making, or what a test gives it.
    property var now: new Date()

    property var state: null
    property var outcome: null

    readonly property bool manages: !!context && (context.role === "owner" || context.role === "admin")
    readonly property bool retireSoon: !!service && service.soon.indexOf("retire") >= 0
    readonly property var view: drive ? drive.dangerZone(state, !!context && context.signedIn, !!context && context.online,
                                                         retireSoon, now)
                                      : null
    readonly property var accessShown: view ? view.access : null
    readonly property var stateShown: view ? view.state : null
    readonly property var palette_: Environment.palette
    // The tooltip of a retire still to come (a popup, outside the item tree).
    readonly property alias soonHelp: soonTip

    visible: manages && view !== null
    spacing: 8

    function keep(call, answered) {
        if (page) page.keep(call, answered)
    }
    function retire() {
        if (!host || !drive) return
        host.ask(drive.retireQuestion(), function(answer) {
            if (answer === "verb") {
                const asked = zone.host
                asked.busy = "Retiring\u2026"
                zone.state = { kind: "retiring" }
                zone.keep(zone.service ? zone.service.retireDrive(zone.drive.id) : null, function(result) {
                    asked.dismiss()
                    zone.take(zone.drive.afterRetire(result, new Date()))
                })
            } else if (answer === "alternate") {
                zone.take(zone.drive.waitingForUploads())
            }
        })
    }
    function take(step) {
        state = step.state
        if (step.outcome !== undefined) outcome = step.outcome
    }
    function bringBack() {
        keep(service ? service.bringBack(drive.id) : null, function(result) { zone.outcome = result })
    }
    function act(action) {
        if (action === "signIn") { if (service) service.signIn() }
        else if (action === "bringBack") bringBack()
        else if (action === "retry") retire()
    }

    Text {
        textFormat: Text.PlainText
        Layout.leftMargin: 4
        text: "Danger zone"
        font.family: Tokens.textStyle("callout").family
        font.pixelSize: Tokens.textStyle("callout").pixelSize
        font.weight: Font.DemiBold
        color: zone.palette_.ink2
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Rectangle {
        objectName: "dangerCard"
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight + 48
        radius: 12
        color: zone.palette_.quietFill
        border.width: 1
        border.color: zone.palette_.destructiveBorder

        ColumnLayout {
            id: card
            anchors.fill: parent
            anchors.margins: 24
            spacing: 24

            // The retire row.
            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                Item {
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    Layout.alignment: Qt.AlignVCenter
                    Accessible.ignored: true
                    Well { anchors.fill: parent; radius: 10 }
                    Symbol {
                        anchors.centerIn: parent
                        name: "archivebox"
                        font: Tokens.textStyle("title3")
                        color: zone.palette_.signalDanger
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 4
                    Text {
                        objectName: "retireTitle"
                        Layout.fillWidth: true
                        text: "Retire " + (zone.drive ? zone.drive.name : "")
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font.family: Tokens.textStyle("title2").family
                        font.pixelSize: Tokens.textStyle("title2").pixelSize
                        font.weight: Font.DemiBold
                        color: zone.palette_.ink
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: "Hides it from everyone. Nothing is deleted for 30 days, and you can bring it back until then."
                        wrapMode: Text.Wrap
                        font: Tokens.textStyle("callout")
                        color: zone.palette_.ink3
                    }
                }
                Item { Layout.minimumWidth: 16; Layout.fillWidth: false }
                RowLayout {
                    objectName: "retireKeys"
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 8
                    Tag {
                        objectName: "retireSoon"
                        visible: zone.view !== null && zone.view.button.soon
                        text: "Coming soon"
                    }
                    DangerKeyButton {
                        id: retireKey
                        objectName: "retireButton"
                        text: zone.view ? zone.view.button.label : ""
                        enabled: zone.view !== null && zone.view.button.enabled
                        onClicked: zone.retire()
                    }
                    HoverHandler { id: soonHover; enabled: zone.view !== null && zone.view.button.soon }
                    HelpTip {
                        id: soonTip
                        text: "Retiring a drive from the app arrives with Bring it back. Nothing changed."
                        shown: soonHover.hovered && zone.view !== null && zone.view.button.soon
                    }
                }
            }

            // What retiring does.
            RowLayout {
                objectName: "consequences"
                Layout.fillWidth: true
                spacing: 16
                Repeater {
                    model: zone.view ? zone.view.rows : []
                    delegate: Item {
                        required property var modelData
                        objectName: "consequence-" + modelData.symbol
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredWidth: 1
                        implicitHeight: tile.implicitHeight + 24
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.value + " " + modelData.line
                        Well { anchors.fill: parent; radius: 10 }
                        RowLayout {
                            id: tile
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 12
                            spacing: 8
                            Symbol {
                                Layout.preferredWidth: 20
                                Layout.alignment: Qt.AlignTop
                                name: modelData.symbol
                                font: Tokens.textStyle("body")
                                color: zone.palette_.ink3
                                Accessible.ignored: true
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.minimumWidth: 0
                                spacing: 2
                                Text {
                                    Layout.fillWidth: true
                                    text: modelData.value
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font: {
                                        const f = Tokens.monospacedDigits(Tokens.textStyle("body"))
                                        f.weight = Font.DemiBold
                                        return f
                                    }
                                    color: zone.palette_.ink
                                    Accessible.ignored: true
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: modelData.line
                                    wrapMode: Text.Wrap
                                    font: Tokens.textStyle("callout")
                                    color: zone.palette_.ink3
                                    Accessible.ignored: true
                                }
                            }
                        }
                    }
                }
            }

            // The 30 days a retired drive is kept.
            ColumnLayout {
                objectName: "timeline"
                Layout.fillWidth: true
                spacing: 8
                Accessible.role: Accessible.StaticText
                Accessible.name: zone.view ? [zone.view.timeline.left, zone.view.timeline.middle, zone.view.timeline.right].join(", ") : ""
                MeterBar {
                    objectName: "timelineBar"
                    Layout.fillWidth: true
                    fraction: zone.view ? zone.view.timeline.fraction : 0
                    tint: zone.palette_.signalDanger
                    live: false
                    Accessible.ignored: true
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        objectName: "timelineLeft"
                        textFormat: Text.PlainText
                        text: zone.view ? zone.view.timeline.left : ""
                        font: Tokens.textStyle("caption")
                        color: zone.palette_.ink2
                        Accessible.ignored: true
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "timelineMiddle"
                        textFormat: Text.PlainText
                        text: zone.view ? zone.view.timeline.middle : ""
                        font: Tokens.monospacedDigits(Tokens.textStyle("caption"))
                        color: zone.palette_.ink3
                        Accessible.ignored: true
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "timelineRight"
                        textFormat: Text.PlainText
                        text: zone.view ? zone.view.timeline.right : ""
                        font: Tokens.textStyle("caption")
                        color: zone.palette_.ink2
                        Accessible.ignored: true
                    }
                }
            }

            // The notices: the session, the state, the last answer.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                visible: zone.accessShown !== null || zone.stateShown !== null || zone.outcome !== null
                NoticeLine {
                    id: accessNotice
                    objectName: "accessNotice"
                    Layout.fillWidth: true
                    visible: zone.accessShown !== null
                    text: zone.accessShown ? zone.accessShown.text : ""
                    tone: zone.accessShown ? zone.accessShown.tone : "quiet"
                    action: zone.accessShown ? zone.accessShown.actionLabel : ""
                    run: zone.accessShown && zone.accessShown.action !== "" ? function() { zone.act(zone.accessShown.action) } : null
                }
                NoticeLine {
                    id: stateNotice
                    objectName: "stateNotice"
                    Layout.fillWidth: true
                    visible: zone.stateShown !== null
                    text: zone.stateShown ? zone.stateShown.text : ""
                    tone: zone.stateShown ? zone.stateShown.tone : "quiet"
                    action: zone.stateShown ? zone.stateShown.actionLabel : ""
                    run: zone.stateShown && zone.stateShown.action !== "" ? function() { zone.act(zone.stateShown.action) } : null
                }
                NoticeLine {
                    id: outcomeNotice
                    objectName: "outcomeNotice"
                    Layout.fillWidth: true
                    visible: zone.outcome !== null
                    text: zone.outcome ? zone.outcome.sentence : ""
                    tone: zone.outcome ? GeneralTabRules.tone(zone.outcome) : "quiet"
                }
            }
        }
    }
}
