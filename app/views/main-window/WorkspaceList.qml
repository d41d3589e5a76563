import QtQuick
import Pelk.Design
import Pelk.MainWindow

// The panel that drops from the workspace pill, 352 wide: the heading "Workspaces on this device",
// the workspace this device is signed in to (a selected row that closes the list) or a row saying
// nobody is, the row to add a workspace (announced as arriving later, at opacity 0.6), and for a
// workspace whose role runs the team (owner or admin, in any case) a rule and the rows that lead
// to Team and to inviting people, which close the list before raising `organization` or `invite`.
// Rows are 48 high: an icon 28 wide, a title (body, semibold, ink) over a one-line subtitle
// (caption, ink3) and an optional trailing mark, 12 apart and 12 in from the sides. The shell draws
// the glass behind it and shows or hides it.
//
// `workspace` is { id, name, email, role } or null when nobody is signed in.
Item {
    id: list
    property var workspace: null

    signal close()
    signal organization()
    signal invite()

    readonly property var palette_: Environment.palette
    readonly property bool runsTheTeam: workspace !== null && workspace !== undefined
                                        && BarValues.runsTheTeam(workspace.role)
    readonly property string name: workspace ? workspace.name : ""

    implicitWidth: 352
    implicitHeight: body.implicitHeight + 16

    // A row's face: the icon, the two lines, room, and the trailing mark.
    component Face: Item {
        id: face
        property Component icon: null
        property string title
        property string subtitle
        property Component trailing: null
        implicitWidth: 336
        implicitHeight: 48
        // One element for assistive tools: the title, then the subtitle.
        Accessible.role: Accessible.StaticText
        Accessible.name: title
        Accessible.description: subtitle
        Item {
            x: 12
            width: 28
            height: parent.height
            Loader {
                objectName: "icon"
                anchors.centerIn: parent
                sourceComponent: face.icon
            }
        }
        Column {
            x: 12 + 28 + 12
            width: face.width - x - 12 - (trailingSlot.item ? trailingSlot.width + 12 : 0)
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "title"
                Accessible.ignored: true
                width: parent.width
                text: face.title
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.family: Tokens.textStyle("body").family
                font.pixelSize: Tokens.textStyle("body").pixelSize
                font.weight: Font.DemiBold
                color: list.palette_.ink
            }
            Text {
                objectName: "subtitle"
                Accessible.ignored: true
                width: parent.width
                text: face.subtitle
                textFormat: Text.PlainText
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                font: Tokens.textStyle("caption")
                color: list.palette_.ink3
            }
        }
        Loader {
            id: trailingSlot
            objectName: "trailing"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: face.trailing
        }
    }
    // A symbol on a faint tile of radius 6.
    component Tile: Rectangle {
        property string symbol
        width: 28
        height: 28
        radius: 6
        color: list.palette_.quietFill
        Symbol {
            anchors.centerIn: parent
            name: parent.symbol
            font: Tokens.textStyle("body")
            color: list.palette_.ink2
        }
    }
    component ListButton: RowButton {
        radius: 8
        width: 336
        height: 48
        padding: 0
        Accessible.name: contentItem ? contentItem.title : ""
        Accessible.description: contentItem ? contentItem.subtitle : ""
    }

    Column {
        id: body
        x: 8
        y: 8
        width: 336
        spacing: 2

        Item {
            objectName: "heading"
            width: parent.width
            height: heading.implicitHeight + 12
            Text {
                id: heading
                x: 12
                y: 8
                text: "Workspaces on this device"
                textFormat: Text.PlainText
                font.family: Tokens.textStyle("caption").family
                font.pixelSize: Tokens.textStyle("caption").pixelSize
                font.weight: Font.DemiBold
                color: list.palette_.ink3
            }
        }

        ListButton {
            id: current
            objectName: "current"
            visible: list.workspace !== null && list.workspace !== undefined
            selected: true
            onClicked: list.close()
            contentItem: Face {
                title: list.name
                subtitle: list.workspace ? list.workspace.email : ""
                icon: Component {
                    WorkspaceMark {
                        side: 28
                        colour: Labels.driveColour("cobalt")
                        name: list.name
                    }
                }
                trailing: Component {
                    Row {
                        spacing: 8
                        RoleMark {
                            anchors.verticalCenter: parent.verticalCenter
                            role: list.workspace ? list.workspace.role : ""
                        }
                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "checkmark"
                            font: Tokens.textStyle("callout")
                            color: list.palette_.ink
                        }
                    }
                }
            }
        }
        Face {
            objectName: "signedOut"
            visible: !current.visible
            width: 336
            title: "Not signed in"
            subtitle: "Sign in from Account, behind your photo"
            icon: Component {
                Symbol {
                    name: "person.crop.circle"
                    font: Tokens.textStyle("title3")
                    color: list.palette_.ink3
                }
            }
        }

        Item {
            id: add
            objectName: "add"
            width: 336
            height: 48 + 8
            opacity: 0.6
            HoverHandler { id: addHover }
            HelpTip { objectName: "tip"; text: "More than one workspace on a device arrives later"; shown: addHover.hovered }
            Face {
                y: 8
                width: 336
                title: "Add a workspace"
                subtitle: "Sign in with another email"
                icon: Component { Tile { symbol: "plus" } }
                trailing: Component { Tag { text: "Later" } }
            }
        }

        Item {
            objectName: "rule"
            visible: list.runsTheTeam
            width: 336
            height: 9
            Rectangle {
                x: 8
                y: 4
                width: parent.width - 16
                height: 1
                color: list.palette_.edge
            }
        }
        ListButton {
            objectName: "team"
            visible: list.runsTheTeam
            onClicked: { list.close(); list.organization() }
            contentItem: Face {
                title: "Team"
                subtitle: "People, sharing and defaults for " + list.name
                icon: Component { Tile { symbol: "person.2" } }
            }
        }
        ListButton {
            objectName: "invite"
            visible: list.runsTheTeam
            onClicked: { list.close(); list.invite() }
            contentItem: Face {
                title: "Invite people"
                subtitle: "Add someone to " + list.name + " by email"
                icon: Component { Tile { symbol: "person.badge.plus" } }
            }
        }
    }
}
