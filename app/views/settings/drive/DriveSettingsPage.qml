import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Mounting
import Pelk.Settings
import Pelk.DriveSettings

// One drive's settings, over the window's places: the tab column ("Drive settings", the tabs the
// person's role is offered for this drive, arriving as the first island) beside a page that scrolls
// with the drive's header (back, the drive's picture, its name, the line of who it is shared by or
// to whom the tab's settings apply) over the shown tab and the outcome line of the General tab's
// actions. The tab drawn is the one asked for when it is offered, else General. The Access tab is
// the people module's DriveAccessTab, found by name, an empty panel until it exists; the On this
// device tab; the Danger zone.
//
// Everything comes from `live` (a PlacesLive): the drive's snapshot (driveSettings), who is
// looking (settingsContext), the colours offered and the service every action goes through. The
// page's own state (the typed name, the colour picks, the outcome) lasts while the person moves
// between tabs; another drive is a new page.
Item {
    id: drivePage
    objectName: "driveSettingsPage"
    property QtObject places: null
    property QtObject live: null
    property var driveID: null
    // The tab asked for, by its raw name: the navigator's (the window's places keep it), so a place
    // that opens the drive on a tab shows that tab; General over places that keep none.
    property string tab: places && places.driveTab !== undefined ? places.driveTab : "general"
    // A pick in the tab column goes to the navigator, whose tab the page then shows.
    function pickTab(value) {
        if (places && typeof places.askDriveTab === "function") places.askDriveTab(value)
        else tab = value
    }
    // Start the On this device tab choosing a disk, or with the kept-offline list shown.
    property bool choosingDisk: false
    property bool showKept: false
    // How long an accepted colour pick may take to start before its line says it was not applied.
    property int colourWaitInterval: 12000

    readonly property var drive: live && live.driveSettings ? live.driveSettings : null
    readonly property var context: live ? live.settingsContext : null
    readonly property var colours: live ? live.colours : []
    readonly property QtObject service: live ? live.service : null
    readonly property string role: context ? context.role : "member"
    readonly property string shownTab: drive ? drive.shownTab(tab, role) : "general"
    readonly property string identity: drive ? drive.tabIdentity(shownTab) : ""

    // The page's own state.
    property var outcome: null
    property var name: null
    property bool saving: false
    property var picked: null
    property int colourPicks: 0
    property bool colourBegun: false
    property bool nameFocused: false

    readonly property var colourOutcome: drive ? drive.colourOutcome(drivePage.picked, drivePage.colourPicks, drivePage.colourBegun) : undefined
    readonly property string shownColour: drive ? drive.shownColour(drivePage.picked, drivePage.colourPicks, drivePage.colourBegun) : ""

    // The service's calls the page still waits on: the script's collector would take a call no one
    // holds before it answers.
    property var calls: []
    function keep(call, answered) {
        if (!call) return
        if (call.answered) {
            answered(call.outcome)
            return
        }
        calls = calls.concat([call])
        call.finished.connect(function(outcome) {
            drivePage.calls = drivePage.calls.filter(c => c !== call)
            answered(outcome)
        })
    }

    function back() {
        if (places && typeof places.backToFiles === "function") places.backToFiles()
    }

    // The colour watchers: a pick accepted on the page has begun once the drive says it is busy
    // applying a colour, or once the wait is over without that. Leaving the tab or the drive ends
    // the wait early and counts as begun; a new pick starts the wait again.
    property bool wasBusy: drive ? drive.colourBusy : false
    onDriveChanged: {
        const busy = drive ? drive.colourBusy : false
        if (busy && !wasBusy && colourPicks > 0) colourBegun = true
        wasBusy = busy
    }
    onColourPicksChanged: if (colourPicks > 0) colourWaitTimer.restart()
    onIdentityChanged: if (colourWaitTimer.running) {
        colourWaitTimer.stop()
        colourBegun = true
    }
    Component.onDestruction: colourWaitTimer.stop()
    // The wait, reached by tests, which end it themselves.
    readonly property Timer colourWait: colourWaitTimer
    Timer {
        id: colourWaitTimer
        interval: drivePage.colourWaitInterval
        onTriggered: drivePage.colourBegun = true
    }

    RowLayout {
        anchors.fill: parent
        spacing: 16

        IslandIn {
            index: 0
            Layout.alignment: Qt.AlignTop
            // The island gives its content its own width; the tab column's glass is 240 wide.
            Layout.preferredWidth: 240
            Layout.preferredHeight: tabColumn.implicitHeight
            PlaceNav {
                id: tabColumn
                objectName: "driveTabs"
                title: "Drive settings"
                items: drivePage.drive ? drivePage.drive.tabs(drivePage.role) : []
                selection: drivePage.shownTab
                onSelected: value => drivePage.pickTab(value)
            }
        }

        SettingsPageScroll {
            id: scroll
            objectName: "driveScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            identity: drivePage.identity
            visible: drivePage.drive !== null

            ColumnLayout {
                objectName: "driveContent"
                Layout.fillWidth: true
                spacing: 24

                RowLayout {
                    objectName: "headerRow"
                    Layout.fillWidth: true
                    spacing: 8
                    GlyphButton {
                        id: backButton
                        objectName: "backButton"
                        Layout.alignment: Qt.AlignVCenter
                        Accessible.name: "Back to " + (drivePage.drive ? drivePage.drive.name : "")
                        HelpTip { text: backButton.Accessible.name; shown: backButton.hovered }
                        contentItem: Symbol { name: "chevron.left"; color: backButton.glyphColour; width: 16; height: 16 }
                        onClicked: drivePage.back()
                    }
                    PageHeader {
                        objectName: "pageHeader"
                        Layout.fillWidth: true
                        drive: drivePage.drive ? {
                            id: drivePage.drive.id, name: drivePage.drive.name, mounted: drivePage.drive.mounted,
                            image: DriveColours.source(drivePage.picked !== null ? drivePage.picked : drivePage.drive.colour).toString()
                        } : null
                        symbol: "externaldrive"
                        title: drivePage.drive ? drivePage.drive.name : ""
                        line: drivePage.drive ? drivePage.drive.headerLine(drivePage.shownTab) : ""
                        lineSymbol: drivePage.drive ? drivePage.drive.headerSymbol(drivePage.shownTab) : ""
                        RowLayout {
                            objectName: "sharerMarks"
                            visible: !!drivePage.drive && drivePage.drive.sharedBy !== ""
                            spacing: 8
                            WorkspaceMark {
                                name: drivePage.drive ? drivePage.drive.sharedBy : ""
                                colour: Environment.palette.driveForest
                                side: 20
                                Accessible.ignored: true
                            }
                            Tag { text: "Guest" }
                        }
                    }
                }

                ColumnLayout {
                    objectName: "tabContent"
                    Layout.fillWidth: true
                    spacing: 16

                    Loader {
                        objectName: "generalTab"
                        Layout.fillWidth: true
                        active: drivePage.shownTab === "general" && drivePage.drive !== null
                        visible: active
                        sourceComponent: DriveGeneralTab { page: drivePage }
                    }
                    DriveTabSlot {
                        objectName: "accessTab"
                        Layout.fillWidth: true
                        visible: drivePage.shownTab === "access"
                        name: visible ? "DriveAccessTab" : ""
                        places: drivePage.places
                        live: drivePage.live
                        driveID: drivePage.driveID
                        drive: drivePage.drive
                        context: drivePage.context
                        service: drivePage.service
                    }
                    Loader {
                        objectName: "deviceTab"
                        Layout.fillWidth: true
                        active: drivePage.shownTab === "device" && drivePage.drive !== null
                        visible: active
                        sourceComponent: DriveDeviceTab {
                            drive: drivePage.drive
                            context: drivePage.context
                            service: drivePage.service
                            choosing: drivePage.choosingDisk
                            showKept: drivePage.showKept
                        }
                    }
                    Loader {
                        objectName: "dangerTab"
                        Layout.fillWidth: true
                        active: drivePage.shownTab === "danger" && drivePage.drive !== null
                        visible: active
                        sourceComponent: DriveDangerZone { page: drivePage }
                    }

                    NoticeLine {
                        objectName: "outcomeLine"
                        Layout.fillWidth: true
                        visible: drivePage.outcome !== null
                        text: drivePage.outcome ? drivePage.outcome.sentence : ""
                        tone: drivePage.outcome ? GeneralTabRules.tone(drivePage.outcome) : "quiet"
                    }
                }
            }
        }
    }
}
