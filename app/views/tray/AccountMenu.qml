import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Tray

// The account menu the frame hangs under the photo: 288 wide on glass of radius 12, 4 of padding.
// At the top, read as one element, the account: a 40 avatar, the name (body semibold), the email
// or "2 workspaces on this device" (callout, ink3, truncated in the middle) and the one workspace
// with its role mark. A rule, then the commands, each 32 high: its symbol (20 wide, ink2), title
// and the key cap of its shortcut, a rule above the divided one. Choosing one closes the menu
// first (`close`) and then runs it (`chosen`). The pointer highlights the item under it; the arrows
// move the highlight (wrapping) and show the keyboard ring; Return runs the highlighted item and
// passes on when none is; Escape closes. It takes the keyboard focus as it appears.
FocusScope {
    id: menu
    property var account: TrayValues.account({})
    property var items: []
    // The highlighted item's index, -1 for none.
    property int highlight: -1
    property bool byKeyboard: false

    signal close()
    signal chosen(string command)

    function choose(i) {
        if (i < 0 || i >= items.length) return
        const command = items[i].command
        close()
        chosen(command)
    }
    function step(by) {
        byKeyboard = true
        highlight = TrayValues.nextHighlight(highlight < 0 ? undefined : highlight, by, items.length)
    }

    width: 288
    implicitWidth: 288
    implicitHeight: column.implicitHeight + 8
    focus: true
    activeFocusOnTab: true
    Component.onCompleted: forceActiveFocus()

    Accessible.role: Accessible.PopupMenu
    Accessible.name: "Account menu"

    Keys.onDownPressed: (event) => { step(1); event.accepted = true }
    Keys.onUpPressed: (event) => { step(-1); event.accepted = true }
    Keys.onReturnPressed: (event) => { event.accepted = highlight >= 0; if (highlight >= 0) choose(highlight) }
    Keys.onEnterPressed: (event) => { event.accepted = highlight >= 0; if (highlight >= 0) choose(highlight) }
    Keys.onEscapePressed: (event) => { close(); event.accepted = true }

    FluidGlass {
        anchors.fill: parent
        radius: 12
        covers: true
    }
    Column {
        id: column
        x: 4
        y: 4
        width: parent.width - 8

        Item {
            objectName: "identity"
            width: parent.width
            implicitHeight: identityRow.implicitHeight + 16
            height: implicitHeight
            Accessible.role: Accessible.StaticText
            Accessible.name: menu.account.identityName
            Row {
                id: identityRow
                x: 8
                y: 8
                spacing: 12
                Avatar {
                    name: menu.account.name
                    picture: menu.account.picture
                    size: 40
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
                Column {
                    width: column.width - 16 - 40 - 12
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                    Text {
                        objectName: "name"
                        width: parent.width
                        text: menu.account.name
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        font.family: Tokens.textStyle("body").family
                        font.pixelSize: Tokens.textStyle("body").pixelSize
                        font.weight: Font.DemiBold
                        color: menu.Environment.palette.ink
                    }
                    Text {
                        objectName: "subtitle"
                        width: parent.width
                        text: menu.account.menuSubtitle
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        elide: Text.ElideMiddle
                        font: Tokens.textStyle("callout")
                        color: menu.Environment.palette.ink3
                    }
                    Item {
                        objectName: "workspace"
                        visible: menu.account.workspace !== ""
                        width: parent.width
                        height: visible ? workspaceRow.implicitHeight + 4 : 0
                        Row {
                            id: workspaceRow
                            y: 4
                            spacing: 8
                            Text {
                                text: menu.account.workspace
                                textFormat: Text.PlainText
                                maximumLineCount: 1
                                font: Tokens.textStyle("callout")
                                color: menu.Environment.palette.ink2
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            RoleMark { role: menu.account.workspaceRole; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                }
            }
        }
        Item {
            objectName: "identityRule"
            width: parent.width
            height: 9
            TrayRule { y: 4; width: parent.width }
        }
        Repeater {
            id: entries
            model: menu.items
            Column {
                id: entry
                required property var modelData
                required property int index
                readonly property alias button: button
                width: column.width
                Item {
                    objectName: "divider"
                    visible: entry.modelData.divided
                    width: parent.width
                    height: visible ? 9 : 0
                    TrayRule { y: 4; width: parent.width }
                }
                RowButton {
                    id: button
                    objectName: "item-" + entry.modelData.command
                    width: parent.width
                    height: 32
                    radius: 8
                    lit: menu.highlight === entry.index
                    ring: menu.highlight === entry.index && menu.byKeyboard
                    focusPolicy: Qt.NoFocus
                    Accessible.name: entry.modelData.title
                    onClicked: menu.choose(entry.index)
                    onHoveredChanged: {
                        if (hovered) {
                            menu.highlight = entry.index
                            menu.byKeyboard = false
                        } else if (menu.highlight === entry.index && !menu.byKeyboard) {
                            menu.highlight = -1
                        }
                    }
                    contentItem: Item {
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 8
                            anchors.rightMargin: 8
                            spacing: 8
                            Item {
                                Layout.preferredWidth: 20
                                Layout.preferredHeight: 16
                                Accessible.ignored: true
                                Symbol {
                                    anchors.centerIn: parent
                                    width: 16
                                    height: 16
                                    name: entry.modelData.symbol
                                    color: menu.Environment.palette.ink2
                                }
                            }
                            Text {
                                text: entry.modelData.title
                                textFormat: Text.PlainText
                                maximumLineCount: 1
                                font: Tokens.textStyle("body")
                                color: menu.Environment.palette.ink
                            }
                            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                            KeyCap {
                                objectName: "keyCap"
                                visible: entry.modelData.shortcut !== ""
                                text: KeyboardShortcut.label(entry.modelData.shortcut)
                                Accessible.ignored: true
                            }
                        }
                    }
                    Shortcut {
                        enabled: entry.modelData.shortcut !== "" && menu.visible
                        sequence: entry.modelData.shortcut
                        onActivated: menu.choose(entry.index)
                    }
                }
            }
        }
    }
}
