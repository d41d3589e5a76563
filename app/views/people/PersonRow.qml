import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings

// One row of the people list (`row`, as the Access tab's rows give it): a person — avatar 32, the
// name with their role and "Suspended", the e-mail line, the reason (96 to 240 wide), the last
// opened (120), the chips (240, trailing) and the menu of what the viewer may do, or the chevron
// that shows them on Team — or the team line that stands for the Members reached through
// Everyone on the team. Rows of a group form one island: the first rounds its top corners, the
// last its bottom ones, and all but the last draw a hairline under themselves.
Item {
    id: item
    property var row: ({})
    property var tab: null
    readonly property bool team: row.kind === "team"
    readonly property var palette_: Environment.palette
    implicitHeight: island.implicitHeight
    Accessible.role: team ? Accessible.StaticText : Accessible.Grouping
    Accessible.name: team ? row.title + ". " + row.line : (row.name || "")

    // The island: one rounded plate, cut off at the edges that meet a neighbour, so that only the
    // group's first and last rows round their corners. A group's gap under its last row stays clear.
    Item {
        id: island
        objectName: "island"
        width: parent.width
        height: implicitHeight
        implicitHeight: content.implicitHeight + (item.row.first ? 4 : 0) + (item.row.last ? 4 : 0)
        readonly property real radius: item.row.first || item.row.last ? 12 : 0
        clip: true
        Rectangle {
            y: item.row.first ? 0 : -12
            width: parent.width
            height: parent.height + (item.row.first ? 0 : 12) + (item.row.last ? 0 : 12)
            radius: 12
            color: item.palette_.quietFill
        }
    }
    ColumnLayout {
        id: content
        x: 16
        y: item.row.first ? 4 : 0
        width: item.width - 32
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.minimumHeight: 48
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 12
            // The team line
            AvatarStack {
                visible: item.team && (item.row.names || []).length > 0
                names: item.row.names || []
                more: item.row.more || ""
                label: item.row.stackLabel || ""
            }
            Well {
                visible: item.team && (item.row.names || []).length === 0
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                radius: 16
                Symbol { anchors.centerIn: parent; name: "person.3"; color: item.palette_.ink2 }
            }
            // A person
            Avatar { visible: !item.team; name: item.row.fullName || ""; size: 32; Accessible.ignored: true }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Layout.minimumWidth: item.team ? 0 : 192
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    // Narrowed before anything beside it: a name held at its own width would push
                    // its role and e-mail over the reason when the row is tight. It takes all the
                    // room the row has before it is cut. The layout rounds widths down to whole
                    // pixels, so the name's own width is rounded up, or a name that fits would lose
                    // its last letters.
                    CutName {
                        objectName: "personName"
                        Layout.fillWidth: true
                        Layout.maximumWidth: item.team ? 240 : Math.ceil(implicitWidth)
                        text: item.team ? item.row.title : (item.row.name || "")
                        font.family: Tokens.textStyle("body").family
                        font.pixelSize: Tokens.textStyle("body").pixelSize
                        font.weight: Font.Medium
                        color: item.palette_.ink
                    }
                    RoleMark { objectName: "roleMark"; visible: !item.team; role: item.row.role || "member" }
                    Tag { visible: !item.team && !!item.row.suspended; text: "Suspended" }
                    Item { Layout.fillWidth: !item.team }
                }
                Text {
                    objectName: "emailLine"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: item.team ? item.row.line : (item.row.emailLine || "")
                    elide: item.team ? Text.ElideRight : Text.ElideMiddle
                    font: Tokens.textStyle("callout")
                    color: item.palette_.ink3
                }
            }
            Text {
                objectName: "reasonLine"
                textFormat: Text.PlainText
                visible: !item.team
                Layout.minimumWidth: 96
                Layout.maximumWidth: 240
                Layout.preferredWidth: Math.min(240, Math.max(96, implicitWidth))
                text: item.row.reason || ""
                elide: Text.ElideRight
                font: Tokens.textStyle("callout")
                color: item.palette_.ink3
                HoverHandler { id: reasonHover }
                HelpTip { text: item.row.reason || ""; shown: reasonHover.hovered }
            }
            Text {
                objectName: "lastOpened"
                textFormat: Text.PlainText
                visible: !item.team
                Layout.preferredWidth: 120
                text: item.row.lastOpened || ""
                elide: Text.ElideRight
                font: Tokens.textStyle("callout")
                color: item.palette_.ink3
            }
            Item { visible: item.team; Layout.fillWidth: true; Layout.minimumWidth: 8 }
            RowLayout {
                objectName: "chips"
                Layout.preferredWidth: item.team ? implicitWidth : 240
                Layout.maximumWidth: item.team ? implicitWidth : 240
                Layout.minimumWidth: item.team ? implicitWidth : 240
                spacing: 8
                Item { Layout.fillWidth: true }
                EndsChip {
                    visible: !!item.row.ends
                    text: item.row.ends ? item.row.ends.text : ""
                    amber: item.row.ends ? item.row.ends.amber : false
                    tip: item.row.ends ? item.row.ends.tip : ""
                }
                AccessChip {
                    title: item.team ? "Can edit" : (item.row.levelTitle || "")
                    symbol: item.team ? "pencil" : (item.row.levelSymbol || "")
                    levels: item.team ? [] : (item.row.levels || [])
                    pick: item.tab ? function(level) { item.tab.pickLevel(item.row.id, level) } : null
                }
            }
            GlyphButton {
                objectName: "moreButton"
                visible: !item.team && !!item.row.hasMenu
                Accessible.name: "More for " + (item.row.fullName || "")
                contentItem: Symbol { name: "ellipsis"; color: parent.glyphColour; width: 16; height: 16 }
                onClicked: personMenu.popup()
                ContextMenu {
                    id: personMenu
                    entries: {
                        const r = item.row, tab = item.tab
                        const verb = (id, title, enabled, run) => ({ id: id, title: title || "", symbol: "", enabled: enabled,
                                                                      destructive: false, isDivider: false, shortcut: "", run: run })
                        const list = []
                        if (r.suspendTitle) list.push(verb("suspend", r.suspendTitle, true, function() { tab.suspend(r.id) }))
                        if (r.remove) list.push(verb("remove", "Remove from this drive\u2026", true, function() { tab.remove(r.id) }))
                        else if (r.removeWhy) {
                            list.push(verb("remove", "Remove from this drive", false, function() {}))
                            list.push(verb("why", r.removeWhy, false, function() {}))
                        }
                        list.push({ id: "divider", title: "", symbol: "", enabled: false, destructive: false, isDivider: true,
                                    shortcut: "", run: function() {} })
                        list.push(verb("show", r.showShort, true, function() { tab.openPerson(r.id) }))
                        return list
                    }
                }
            }
            GlyphButton {
                id: showButton
                objectName: "showButton"
                visible: !item.team && !item.row.hasMenu
                Accessible.name: item.row.showFull || ""
                contentItem: Symbol { name: "chevron.right"; color: parent.glyphColour; width: 16; height: 16 }
                onClicked: if (item.tab) item.tab.openPerson(item.row.id)
                HelpTip { text: item.row.showShort || ""; shown: showButton.hovered }
            }
        }
        Rectangle {
            visible: !item.row.last
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: item.palette_.edge
        }
    }
    HoverHandler { id: rowHover }
    HelpTip { text: item.team ? (item.row.tip || "") : (item.row.why || ""); shown: rowHover.hovered }
}
