import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings

// One member of the team list (`row`, as the People tab's controller gives it): the avatar 32 (at
// 0.6 while invited), the name with "Invited" and "Suspended" tags over the e-mail, the drives
// line in a column 216 wide (left out while `row.compact`), and the role mark in a column 88
// wide; padded 12 a side, at least 56 high, on a quiet plate of radius 12. A click opens or closes
// the member's card, a double click opens it; the context menu holds the same and "Copy email".
Item {
    id: member
    property var row: ({})
    property var tab: null
    readonly property var palette_: Environment.palette
    implicitHeight: Math.max(56, content.implicitHeight + 16)

    RowButton {
        id: button
        objectName: "memberButton"
        anchors.fill: parent
        radius: 12
        selected: !!member.row.selected
        rest: member.palette_.quietFill
        // The row is one button to a screen reader: who, their e-mail and their role.
        Accessible.name: (member.row.name || "") + ", " + (member.row.email || "") + ", " + Labels.roleTitle(member.row.role || "")
        Accessible.selectable: true
        Accessible.selected: !!member.row.selected
        onClicked: if (member.tab) member.tab.toggle(member.row.id)
        onDoubleClicked: if (member.tab) member.tab.open(member.row.id)
        contentItem: Item {}
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: rowMenu.popup()
        }
    }
    RowLayout {
        id: content
        objectName: "memberContent"
        x: 12
        width: member.width - 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Avatar {
            name: member.row.fullName || ""
            picture: member.row.picture || ""
            size: 32
            opacity: member.row.invited ? 0.6 : 1
            Accessible.ignored: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                CutName {
                    objectName: "memberName"
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    text: member.row.name || ""
                    font.family: Tokens.textStyle("body").family
                    font.pixelSize: Tokens.textStyle("body").pixelSize
                    font.weight: Font.Medium
                }
                Tag { visible: !!member.row.invited; text: "Invited" }
                Tag { visible: !!member.row.suspended; text: "Suspended" }
                Item { Layout.fillWidth: true }
            }
            CutName {
                objectName: "memberEmail"
                Layout.fillWidth: true
                visible: text !== ""
                text: member.row.email || ""
                font: Tokens.textStyle("callout")
                color: member.palette_.ink3
            }
        }
        Text {
            objectName: "drivesColumn"
            textFormat: Text.PlainText
            visible: !member.row.compact
            Layout.preferredWidth: 216
            Layout.maximumWidth: 216
            text: member.row.drivesLine || ""
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Tokens.textStyle("callout")
            color: member.palette_.ink2
        }
        Item {
            objectName: "roleColumn"
            Layout.preferredWidth: 88
            Layout.maximumWidth: 88
            implicitHeight: mark.implicitHeight
            RoleMark { id: mark; role: member.row.role || "" }
        }
    }
    ContextMenu {
        id: rowMenu
        entries: {
            const r = member.row, tab = member.tab
            const verb = (id, title, symbol, run) => ({ id: id, title: title, symbol: symbol, enabled: true,
                                                         destructive: false, isDivider: false, shortcut: "", run: run })
            return [
                r.selected ? verb("card", "Close card", "xmark", function() { if (tab) tab.toggle(r.id) })
                           : verb("card", "Open card", "person.text.rectangle", function() { if (tab) tab.toggle(r.id) }),
                verb("copy", "Copy email", "envelope", function() { if (tab) tab.copyEmail(r.id) })
            ]
        }
    }
}
