import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow

// "What can each role do?": the team's four roles or a drive's three levels, the viewer's own
// marked "You", and what the viewer may change; a Guest reads only their own level. 480 wide, no
// higher than 592 (the guide scrolls inside). `role` is the viewer's ("owner" … "guest"),
// `myAccess` their level on the drive ("" without one or without a drive), `tab` "team" or
// "drive"; "Done" and Escape run `close`.
FluidGlass {
    id: sheet
    objectName: "roleGuideSheet"
    property string role: "member"
    property string myAccess: ""
    property bool forDrive: true
    property string tab: forDrive ? "drive" : "team"
    property var close: function() {}
    readonly property var palette_: Environment.palette
    readonly property bool runs: role === "owner" || role === "admin"
    // A Member who manages the drive stays on the tab the sheet opened with.
    readonly property bool locked: forDrive && myAccess === "manage" && !runs
    readonly property var teamRows: [
        { id: "owner", name: "Owner", symbol: "key", says: "One per team. Does everything an Admin does, plus billing, handing the team to another Admin, and making or changing Admins.", control: "You can control: nothing here. Only the Owner can hand ownership over." },
        { id: "admin", name: "Admin", symbol: "shield", says: "Runs the team day to day. Can invite and remove Members and Guests, make and retire drives, approve devices, and can manage every drive. Cannot see billing.", control: "Who can make an Admin: only the Owner" },
        { id: "member", name: "Member", symbol: "person", says: "Part of the team. Opens every drive the team shares and can edit it. Can make links your team allows.", control: "You can control: which drives, from Can view up to Can manage on one drive, for example a project lead; their role; suspending or removing them" },
        { id: "guest", name: "Guest", symbol: "eye", says: "Here for specific drives. Sees only what you add them to, with Can view or Can edit. Can\u2019t see the team\u2019s people, and makes links only if that was turned on for them. Access can end on a date.", control: "You can control: the drives, the level on each, the end date; removing them" }
    ]
    readonly property var driveRows: [
        { id: "manage", name: "Can manage", symbol: "slider.horizontal.3", says: "Change who can open this drive and which folders are limited. Owners and Admins always have it.", control: "" },
        { id: "edit", name: "Can edit", symbol: "pencil", says: "Open, save, rename and delete files. Deleted files can be restored for 30 days.", control: "" },
        { id: "view", name: "Can view", symbol: "eye", says: "Open and play files, and download if the link or team allows. Can never change anything.", control: "" }
    ]
    function isMine(id) { return id === (tab === "team" ? role : myAccess) }
    readonly property string footnote: tab === "drive"
        ? "Owner: any role. Admin: Member and Guest. Member with Can manage: who else can open that drive, at Can edit or Can view."
        : role === "owner" ? "You can set any role. Only you can make an Admin."
        : role === "admin" ? "You can set Member and Guest. Only the Owner can set Admin."
        : "You can add people to drives you manage, at Can edit or Can view."
    readonly property string guestLevel: myAccess === "edit" ? "Can edit" : myAccess === "manage" ? "Can manage" : "Can view"

    width: 480
    implicitHeight: Math.min(592, column.implicitHeight + 32)
    height: implicitHeight
    radius: 12
    Accessible.role: Accessible.Dialog
    Accessible.name: "What can each role do, dialog"
    Keys.onEscapePressed: sheet.close()

    ColumnLayout {
        id: column
        x: 16; y: 16
        width: sheet.width - 32
        height: Math.min(implicitHeight, 592 - 32)
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            Text { textFormat: Text.PlainText; text: "What can each role do?"; font: Tokens.textStyle("headline"); color: sheet.palette_.ink }
            Item { Layout.fillWidth: true }
            KeyButton { objectName: "guideDone"; text: "Done"; onClicked: sheet.close() }
        }
        ColumnLayout {
            objectName: "guestStatement"
            visible: sheet.role === "guest"
            spacing: 8
            RowLayout { spacing: 8; RoleMark { role: "guest" } Tag { text: "You" } }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.preferredWidth: column.width
                wrapMode: Text.Wrap
                text: "You have " + sheet.guestLevel + ". " + (sheet.guestLevel === "Can edit"
                      ? "You can open, save, rename and delete files." : "You can open and play files. You can\u2019t change anything.")
                font: Tokens.textStyle("callout")
                color: sheet.palette_.ink2
            }
        }
        SegmentWell {
            objectName: "guideTabs"
            visible: sheet.role !== "guest"
            enabled: !sheet.locked
            label: "Guide"
            options: [{ value: "team", title: "Team roles" }, { value: "drive", title: "Drive access" }]
            selection: sheet.tab
            onSelectionChanged: if (selection !== sheet.tab) sheet.tab = selection
        }
        Flickable {
            visible: sheet.role !== "guest"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: rows.implicitHeight
            contentHeight: rows.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Basic.ScrollBar.vertical: Basic.ScrollBar { policy: Basic.ScrollBar.AsNeeded }
            ColumnLayout {
                id: rows
                width: parent.width
                spacing: 12
                Repeater {
                    model: sheet.tab === "team" ? sheet.teamRows : sheet.driveRows
                    Rectangle {
                        required property var modelData
                        readonly property bool mine: sheet.isMine(modelData.id)
                        readonly property bool showsControl: modelData.control.length > 0
                            && (sheet.runs || (modelData.id !== "owner" && modelData.id !== "admin"))
                        Layout.fillWidth: true
                        implicitHeight: line.implicitHeight + 8
                        radius: 8
                        color: mine ? (Environment.dark ? Qt.rgba(1, 1, 1, 0.07) : Qt.rgba(0, 0, 0, 0.06)) : "transparent"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.name + ". " + modelData.says
                        RowLayout {
                            id: line
                            x: 8; y: 4
                            width: parent.width - 16
                            spacing: 8
                            Symbol { Layout.preferredWidth: 20; Layout.preferredHeight: 16; Layout.alignment: Qt.AlignTop; name: parent.parent.modelData.symbol; color: sheet.palette_.ink3; Accessible.ignored: true }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 4
                                RowLayout {
                                    spacing: 8
                                    Text {
                                        textFormat: Text.PlainText
                                        text: line.parent.modelData.name
                                        font.family: Tokens.textStyle("body").family
                                        font.pixelSize: Tokens.textStyle("body").pixelSize
                                        font.weight: Font.Medium
                                        color: sheet.palette_.ink
                                    }
                                    Tag { visible: line.parent.mine; text: "You" }
                                }
                                Text { textFormat: Text.PlainText; Layout.fillWidth: true; wrapMode: Text.Wrap; text: line.parent.modelData.says; font: Tokens.textStyle("callout"); color: sheet.palette_.ink2 }
                                Text {
                                    textFormat: Text.PlainText
                                    visible: line.parent.showsControl
                                    Layout.fillWidth: true
                                    wrapMode: Text.Wrap
                                    text: line.parent.modelData.control
                                    font: Tokens.textStyle("callout")
                                    color: sheet.palette_.ink3
                                }
                            }
                        }
                    }
                }
                Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: sheet.palette_.edge }
                Text { textFormat: Text.PlainText; Layout.fillWidth: true; wrapMode: Text.Wrap; text: sheet.footnote; font: Tokens.textStyle("callout"); color: sheet.palette_.ink2 }
            }
        }
    }
}
