import QtQuick
import Pelk.Design
import Pelk.Places
import Pelk.TrayScenes

// The settings place at its Support section, as the window's place panel gives it room: the
// sidebar beside the section's header, Show me around, the diagnostics panel while a collection
// runs, the divider and the badge legend opened. Draw at 1000x1000.
Rectangle {
    id: picture
    width: 1000
    height: 1000
    color: Environment.palette.bg

    SupportScene { id: scene; scene: "collecting" }
    PlacesLive {
        id: live
        anchors.fill: parent
        places: QtObject {
            readonly property string place: "settings"
            readonly property string settingsSection: "support"
            function viewNamed(name) { return "" }
            function askSettingsSection(section) {}
            function showMeAround() {}
            readonly property QtObject live: QtObject {
                readonly property string page: "settings"
                readonly property QtObject diagnostics: scene.diagnostics
                readonly property QtObject agent: scene.agent
                readonly property QtObject transfers: scene.transfers
                readonly property QtObject safeguards: scene.safeguards
                readonly property QtObject palette: null
                function appeared() {}
            }
        }
    }

    function named(item, name) {
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = named(item.children[i], name)
            if (found) return found
        }
        return null
    }
    Component.onCompleted: named(live, "badgeLegend").open = true
}
