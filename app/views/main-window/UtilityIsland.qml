import QtQuick
import Pelk.Design
import Pelk.MainWindow

// The rail's lower island, 72 wide on popover glass (corners 12), a container: a centred column
// (spacing 4, 12 above and below) of the place titled "Team" (for people on a team), the Settings
// place and the account button, the person's avatar of 24 on a 40 x 40 row button (its tooltip
// "Your PELK account", its accessible name "Account"). Each is on while the window shows its
// place; a click goes there, and its menu jumps straight to one of its pages.
//
// `route` as RailValues reads it ("" while browsing); the closures: go(place), show(ask), invite().
FluidGlass {
    id: island
    property string route: ""
    property string accountName: ""
    property url accountPicture
    property bool onATeam: false
    property var go: function(place) {}
    property var show: function(ask) {}
    property bool runsTheTeam: false
    property var invite: function() {}

    function call(fn, ...args) { if (typeof fn === "function") fn(...args) }

    width: 72
    implicitWidth: 72
    implicitHeight: stack.implicitHeight + 24
    radius: 12
    blending: FluidGlass.WithinWindow
    Accessible.role: Accessible.Grouping

    Column {
        id: stack
        objectName: "stack"
        y: 12
        width: parent.width
        spacing: 4

        RailPlace {
            objectName: "team"
            visible: island.onATeam
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: "person.2"
            title: "Team"
            on: island.route === "team"
            menu: RailValues.teamMenu(island.runsTheTeam, island.show, island.invite)
            action: () => island.call(island.go, "team")
        }
        RailPlace {
            objectName: "settings"
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: "gearshape"
            title: "Settings"
            on: island.route === "settings"
            menu: RailValues.settingsMenu(island.show)
            action: () => island.call(island.go, "settings")
        }
        RowButton {
            id: account
            objectName: "account"
            anchors.horizontalCenter: parent.horizontalCenter
            implicitWidth: 40
            implicitHeight: 40
            padding: 0
            radius: 8
            selected: island.route === "account"
            Accessible.name: "Account"
            Accessible.role: Accessible.Button
            onClicked: island.call(island.go, "account")
            HelpTip { objectName: "tip"; text: "Your PELK account"; shown: account.hovered }
            contentItem: Item {
                Avatar {
                    objectName: "avatar"
                    anchors.centerIn: parent
                    name: island.accountName
                    picture: island.accountPicture
                    size: 24
                }
            }
            MouseArea {
                objectName: "menuArea"
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onClicked: accountMenu.popup()
            }
            EntryMenu {
                id: accountMenu
                objectName: "menu"
                entries: RailValues.accountMenu(island.show)
            }
        }
    }
}
