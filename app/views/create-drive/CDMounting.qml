import QtQuick
import QtQuick.Controls
import Pelk.Design

// The three mount choices under the caption "Mounting": a row each with its title and a switch,
// 8 a side and 4 above and below, hairlines between them, on a radius-12 box of the quiet fill.
// `mounting` holds mountNow, signIn and startUp; a switch tells `chosen` its key and its new state,
// never touching the others. All of it is off while `locked`.
Column {
    id: choices
    property var mounting: ({})
    property bool locked: false
    signal chosen(string which, bool checked)
    spacing: 4
    enabled: !locked
    Accessible.role: Accessible.Grouping
    Accessible.name: "Mounting"

    readonly property var rows: [
        { key: "mountNow", title: "Mount it on this computer now" },
        { key: "signIn", title: "Mount when I sign in" },
        { key: "startUp", title: "Mount when this computer starts" }
    ]

    Text {
        textFormat: Text.PlainText
        x: 8
        text: "Mounting"
        font.family: Tokens.textStyle("caption").family
        font.pixelSize: Tokens.textStyle("caption").pixelSize
        font.weight: Font.Medium
        color: choices.Environment.palette.ink3
    }
    Rectangle {
        width: choices.width
        height: box.implicitHeight + 8
        radius: 12
        color: choices.Environment.palette.quietFill
        Column {
            id: box
            x: 4
            y: 4
            width: parent.width - 8
            Repeater {
                model: choices.rows
                Item {
                    width: box.width
                    height: Math.max(28, toggle.implicitHeight) + 8
                    Text {
                        textFormat: Text.PlainText
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.title
                        font: Tokens.textStyle("callout")
                        color: choices.Environment.palette.ink
                    }
                    Switch {
                        id: toggle
                        objectName: "switch_" + modelData.key
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        checked: choices.mounting[modelData.key] === true
                        Accessible.name: modelData.title
                        onToggled: choices.chosen(modelData.key, checked)
                    }
                    Rectangle {
                        visible: index < 2
                        x: 8
                        width: parent.width - 16
                        height: 1
                        anchors.bottom: parent.bottom
                        color: choices.Environment.palette.edge
                    }
                }
            }
        }
    }
}
