import QtQuick
import QtQuick.Layouts
import Pelk.Design

// A picked teammate in the composer's search field (`member`: id, name, email, guest, picture):
// avatar 16, the name, "Guest" for a Guest, and the cross that takes them away, on a capsule of the
// stronger wash; its tooltip is the e-mail address.
Rectangle {
    id: chip
    property var member: ({})
    property var remove: function() {}
    readonly property var palette_: Environment.palette
    implicitWidth: row.implicitWidth + 4
    implicitHeight: Math.max(20, row.implicitHeight)
    radius: height / 2
    color: palette_.quietFillStrong
    HoverHandler { id: hover }
    HelpTip { text: chip.member.email || ""; shown: hover.hovered }
    RowLayout {
        id: row
        x: 2
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Avatar { name: chip.member.name || ""; picture: chip.member.picture || ""; size: 16; Accessible.ignored: true }
        Text { textFormat: Text.PlainText; text: chip.member.name || ""; font: Tokens.textStyle("callout"); color: chip.palette_.ink; maximumLineCount: 1 }
        Text { textFormat: Text.PlainText; visible: !!chip.member.guest; text: "Guest"; font: Tokens.textStyle("caption"); color: chip.palette_.ink3 }
        RowButton {
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            radius: 9999
            Accessible.name: "Remove " + (chip.member.name || "")
            onClicked: chip.remove()
            Symbol { anchors.centerIn: parent; name: "xmark"; font: Tokens.textStyle("caption2"); color: chip.palette_.ink3 }
        }
    }
}
