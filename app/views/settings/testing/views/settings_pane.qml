import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings

// The settings place four times, one per section, each over a stand-in page (the section pages
// are not built yet); the storage row under the pointer in the second; then drive swatches: every
// known colour and an unknown name. Draw at 1000x760 (each pane 480 wide, the narrowest window's
// content beside the sidebar).
Rectangle {
    width: 1000
    height: 760
    color: Environment.palette.bg

    Component {
        id: standIn
        Rectangle {
            color: Environment.palette.surface
            radius: 12
            border.color: Environment.palette.edge
            Text {
                anchors.centerIn: parent
                text: "Section page"
                font: Tokens.textStyle("body")
                color: Environment.palette.ink3
            }
        }
    }

    GridLayout {
        x: 12
        y: 12
        columns: 2
        columnSpacing: 16
        rowSpacing: 16
        Repeater {
            model: ["general", "storage", "updates", "support"]
            SettingsPane {
                required property string modelData
                Layout.preferredWidth: 480
                Layout.preferredHeight: 300
                section: modelData
                pages: ({ general: standIn, storage: standIn, updates: standIn, support: standIn })
            }
        }
    }
    Row {
        x: 20
        y: 660
        spacing: 12
        Repeater {
            model: ["pitch", "chalk", "ember", "forest", "sky", "carmine", "sand", "no-such-colour"]
            DriveSwatch {
                required property string modelData
                colour: modelData
                size: 32
            }
        }
    }
}
