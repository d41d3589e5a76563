import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Tray

// The top of the tray: the wordmark over the account line (a status in ink3; or the one
// workspace's name in ink2 with its role mark; or "All workspaces"; and an "Offline" tag), then
// the search button and the account photo (a 32 avatar in a round row button, selected while the
// menu is open). A click on the photo asks for the menu (`toggleMenu`); a secondary click shows
// the same commands as a context menu, their shortcuts live while it is open. 16 in from the sides
// and 12 from the top and bottom. `photo` is the anchor the frame hangs the menu from.
Item {
    id: header
    property var account: TrayValues.account({})
    property string searchHelp
    property bool canSignOut: false
    property bool menuOpen: false
    readonly property Item photo: photoButton
    readonly property var menuItems: TrayValues.accountMenu(canSignOut)

    signal search()
    signal accountSettings()
    signal settings()
    signal signOut()
    signal quit()
    signal toggleMenu()

    // Runs a menu command by its name.
    function run(command) {
        if (command === "accountSettings") accountSettings()
        else if (command === "settings") settings()
        else if (command === "signOut") signOut()
        else if (command === "quit") quit()
    }

    implicitWidth: 440
    implicitHeight: Math.max(identity.implicitHeight, photoButton.implicitHeight) + 24

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 8

        Column {
            id: identity
            spacing: 4
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignVCenter
            Wordmark { name: Wordmark.Drive; size: Wordmark.Title }
            Row {
                spacing: 8
                width: parent.width
                Text {
                    id: line
                    objectName: "accountLine"
                    text: header.account.line
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, parent.width - (role.visible ? role.width + 8 : 0)
                                    - (offline.visible ? offline.width + 8 : 0))
                    font: Tokens.textStyle("callout")
                    color: header.account.lineIsStatus ? header.Environment.palette.ink3 : header.Environment.palette.ink2
                    anchors.verticalCenter: parent.verticalCenter
                }
                RoleMark {
                    id: role
                    objectName: "roleMark"
                    visible: header.account.role !== ""
                    role: header.account.role
                    anchors.verticalCenter: parent.verticalCenter
                }
                Tag {
                    id: offline
                    objectName: "offlineTag"
                    visible: header.account.offline
                    text: "Offline"
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        Item { Layout.minimumWidth: 8; Layout.preferredWidth: 8 }
        GlyphButton {
            id: searchButton
            objectName: "search"
            Layout.alignment: Qt.AlignVCenter
            Accessible.name: "Search"
            onClicked: header.search()
            HelpTip { text: header.searchHelp; shown: searchButton.hovered }
            contentItem: Item {
                Symbol {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    name: "magnifyingglass"
                    color: searchButton.glyphColour
                }
            }
        }
        RowButton {
            id: photoButton
            objectName: "photo"
            Layout.alignment: Qt.AlignVCenter
            radius: 9999
            selected: header.menuOpen
            padding: 2
            implicitWidth: 36
            implicitHeight: 36
            onClicked: header.toggleMenu()
            Accessible.name: header.account.photoName
            Accessible.description: "Opens the account menu"
            HelpTip { text: "Account"; shown: photoButton.hovered }
            contentItem: Avatar {
                name: header.account.name
                picture: header.account.picture
                size: 32
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: contextMenu.popup()
            }
            EntryMenu {
                id: contextMenu
                objectName: "contextMenu"
                entries: TrayValues.accountContextMenu(header.canSignOut, function(command) { header.run(command) })
            }
        }
    }
}
