import QtQuick
import QtQuick.Layouts
import Pelk.Settings
import Pelk.Team

// The team place's page, over the window's places and their live object: the People tab in the
// settings pages' scrolling column.
Item {
    id: team
    objectName: "teamPage"
    property QtObject places: null
    property QtObject live: null

    SettingsPageScroll {
        anchors.fill: parent
        identity: "people"
        TeamPeople {
            objectName: "teamPeople"
            Layout.fillWidth: true
            places: team.places
            live: team.live
        }
    }
}
