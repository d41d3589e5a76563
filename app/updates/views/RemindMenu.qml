import QtQuick
import QtQuick.Layouts
import Pelk.Design

// The remind menu: "Remind me", one row per preset ({kind, title, at, clock}) with its time, a
// hairline, and "Pick a time" with a chevron. A preset raises `choose` with the moment fixed when
// the options were made; "Pick a time" raises `pickATime`.
MenuFrame {
    id: menu
    property var options: []
    signal choose(double at)
    signal pickATime()
    Accessible.role: Accessible.PopupMenu
    Accessible.name: "Remind me"

    SectionLabel {
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.preferredHeight: 32
        text: "Remind me"
        label.anchors.verticalCenter: verticalCenter
    }
    Repeater {
        model: menu.options
        delegate: MenuRow {
            required property var modelData
            objectName: "preset_" + modelData.kind
            title: modelData.title
            trailing: modelData.clock
            onClicked: menu.choose(modelData.at)
        }
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        Layout.preferredHeight: 1
        color: menu.Environment.palette.edge
    }
    MenuRow {
        objectName: "pickATime"
        title: "Pick a time"
        chevron: true
        onClicked: menu.pickATime()
    }
}
