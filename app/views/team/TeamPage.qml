import QtQuick
import QtQuick.Layouts
import Pelk.MainWindow
import Pelk.Settings
import Pelk.Team

// The team place's page, over the window's places and their live object: the sidebar of the tabs
// the viewer's role may open (titled with the organization, arriving as the first island; none
// when People is the only one) beside the shown tab in the settings pages' scrolling column, 16
// apart. The shown tab is the one asked for (the window's places keep it) when the role may open
// it, else People; a pick in the sidebar goes back to the places. The content is made anew for
// each shown tab, so an organization tab starts again from loading, with no edits.
Item {
    id: team
    objectName: "teamPage"
    property QtObject places: null
    property QtObject live: null
    readonly property var context: live ? live.settingsContext : null
    readonly property string role: context ? context.role : "member"
    readonly property string orgName: context ? context.orgName : ""
    // The tab asked for, by its raw name: the navigator's, through the places; People over places
    // that keep none.
    property string tab: places && places.teamTab !== undefined ? places.teamTab : "people"
    readonly property string shownTab: tabs.shown
    readonly property bool hasSidebar: tabs.items.length >= 2
    readonly property alias content: content

    function pickTab(value) {
        if (places && typeof places.askTeamTab === "function") places.askTeamTab(value)
        else tab = value
    }

    TeamTabs {
        id: tabs
        role: team.role
        asked: team.tab
    }

    // Anchored rather than laid out: the content's size then never feeds back into the row.
    IslandIn {
        id: sidebar
        objectName: "teamSidebar"
        visible: team.hasSidebar
        index: 0
        x: 0
        y: 0
        width: 240
        height: nav.implicitHeight
        PlaceNav {
            id: nav
            objectName: "teamTabs"
            title: team.orgName
            items: tabs.items
            selection: team.shownTab
            onSelected: value => team.pickTab(value)
        }
    }

    Loader {
        id: content
        objectName: "teamContent"
        anchors.left: team.hasSidebar ? sidebar.right : parent.left
        anchors.leftMargin: team.hasSidebar ? 16 : 0
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        // A new tab is a new view: the old one and whatever it waited for are gone with it.
        readonly property string key: team.shownTab
        function make() { sourceComponent = key === "people" ? peopleTab : settingsTab }
        onKeyChanged: { sourceComponent = null; make() }
        Component.onCompleted: make()
    }

    Component {
        id: peopleTab
        SettingsPageScroll {
            identity: "people"
            TeamPeople {
                objectName: "teamPeople"
                Layout.fillWidth: true
                places: team.places
                live: team.live
            }
        }
    }
    Component {
        id: settingsTab
        SettingsPageScroll {
            identity: team.shownTab
            TeamSettingsTab {
                objectName: "teamSettingsTab"
                Layout.fillWidth: true
                tab: team.shownTab
                places: team.places
                live: team.live
            }
        }
    }
}
