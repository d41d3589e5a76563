import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.Team

// One organization tab of the team place (General, Sharing, Activity or Plan), 16 between its
// parts: the header (the tab's symbol and title, "Applies to everyone in" the organization); for a
// viewer who does not run the team only the line that the settings are for its Owner and Admins;
// otherwise the Drives card (General, with a way to make a drive), the offline line, then by the
// load's state three placeholder rows, the failure with "Try again", or the loaded tab. Its state
// and actions are its TeamSettingsController's, made with the tab and gone with it.
ColumnLayout {
    id: tabView
    property string tab: "general"
    property QtObject places: null
    property QtObject live: null
    readonly property alias controller: org
    readonly property var v: org.view
    readonly property bool runs: !!v.runs

    spacing: 16

    TeamSettingsController {
        id: org
        tab: tabView.tab
        live: tabView.live
        places: tabView.places
        newDriveGiven: !!tabView.places && typeof tabView.places.newDrive === "function"
    }
    Component.onCompleted: org.begin()

    PageHeader {
        objectName: "tabHeader"
        Layout.fillWidth: true
        symbol: tabView.v.header ? tabView.v.header.symbol : ""
        title: tabView.v.header ? tabView.v.header.title : ""
        line: tabView.v.header ? tabView.v.header.line : ""
        lineSymbol: "person.2"
    }

    NoticeLine {
        objectName: "memberLine"
        visible: !tabView.runs
        Layout.fillWidth: true
        text: tabView.v.memberLine || ""
        tone: "quiet"
    }

    SettingsCard {
        objectName: "drivesCard"
        visible: tabView.runs && !!tabView.v.drivesCard
        Layout.fillWidth: true
        title: "Drives"
        SettingsRow {
            title: "Make a drive for the team"
            Key {
                objectName: "newDriveKey"
                symbol: "plus"
                title: "New drive"
                onClicked: org.newDrive()
            }
        }
    }

    NoticeLine {
        objectName: "offlineLine"
        visible: tabView.runs && !!tabView.v.offline
        Layout.fillWidth: true
        text: tabView.v.offlineLine || ""
        tone: "quiet"
    }

    SettingsCard {
        objectName: "placeholderCard"
        visible: tabView.runs && tabView.v.phase === "loading"
        Layout.fillWidth: true
        Repeater {
            model: 3
            SettingsRow {
                required property int index
                objectName: "placeholderRow" + index
                title: " "
                divider: index < 2
                Accessible.name: "Loading"
                PlaceholderBar { objectName: "placeholderBar"; width: 96; implicitWidth: 96 }
            }
        }
    }

    NoticeLine {
        objectName: "failedLine"
        visible: tabView.runs && tabView.v.phase === "failed"
        Layout.fillWidth: true
        text: tabView.v.failed || ""
        tone: "warning"
        action: "Try again"
        run: function() { org.retry() }
    }

    Loader {
        objectName: "loadedTab"
        Layout.fillWidth: true
        active: tabView.runs && tabView.v.phase === "loaded" && tabView.tab !== "people"
        visible: active
        sourceComponent: tabView.tab === "general" ? general
                         : tabView.tab === "sharing" ? sharing
                         : tabView.tab === "activity" ? activity : plan
    }
    Component { id: general; OrgGeneral { controller: org } }
    Component { id: sharing; OrgSharing { controller: org } }
    Component { id: activity; OrgActivity { rows: org.view.activity || [] } }
    Component { id: plan; OrgPlan { controller: org } }
}
