import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings

// One teammate found by the composer's search (`match`: name, email, role, picture, blocked,
// status, tip, label, last): avatar 28, name and e-mail, the role's mark, and "Add" or why they
// cannot be added; at least 44 high, a hairline under all but the last. Disabled while blocked.
RowButton {
    id: row
    property var match: ({})
    property var pick: function() {}
    readonly property var palette_: Environment.palette
    radius: 8
    enabled: !match.blocked
    implicitHeight: Math.max(44, content.implicitHeight) + (match.last ? 0 : 1)
    Accessible.name: match.label || ""
    onClicked: pick()
    HoverHandler { id: hover }
    HelpTip { text: row.match.tip || ""; shown: hover.hovered }
    RowLayout {
        id: content
        x: 8
        width: row.width - 16
        height: Math.max(44, implicitHeight)
        spacing: 12
        Avatar { name: row.match.name || ""; picture: row.match.picture || ""; size: 28; Accessible.ignored: true }
        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            // Set to the left, as the window reads: a right-to-left name would otherwise stand at
            // the far end of its line, away from its avatar and e-mail.
            Text {
                objectName: "matchName"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: row.match.name || ""
                elide: Text.ElideMiddle
                font: Tokens.textStyle("body")
                color: row.palette_.ink
            }
            Text { textFormat: Text.PlainText; Layout.fillWidth: true; text: row.match.email || ""; elide: Text.ElideMiddle; font: Tokens.textStyle("callout"); color: row.palette_.ink3 }
        }
        RoleMark { role: row.match.role || "member" }
        Text {
            textFormat: Text.PlainText
            Layout.minimumWidth: 96
            horizontalAlignment: Text.AlignRight
            text: row.match.status || ""
            font: Tokens.textStyle("callout")
            color: row.match.blocked ? row.palette_.ink3 : row.palette_.ink
        }
    }
    Rectangle {
        visible: !row.match.last
        y: row.height - 1
        width: row.width
        height: 1
        color: row.palette_.edge
    }
}
