import QtQuick
import QtQuick.Layouts
import Pelk.Design

// One tab of the inspector's strip: its title (callout, medium, one line; ink when selected, ink4
// otherwise) and, for a tab that arrives later, a "Later" badge (caption2, medium, ink3, on a
// quietFillStrong plate of radius 6) 4 after it; 8 in from the sides, at least 24 high. The
// selected tab lies on a satin key of radius 6. Its tooltip is the title, or for a later tab
// "<title> arrives later". Clicking a tab changes nothing.
Item {
    id: tab
    property string title: ""
    property bool selected: false
    property bool later: false

    readonly property string help: later ? title + " arrives later" : title

    implicitWidth: row.implicitWidth + 16
    implicitHeight: Math.max(24, row.implicitHeight)

    Accessible.role: Accessible.PageTab
    Accessible.name: later ? title + ", arrives later" : title
    Accessible.selected: selected

    SatinKey {
        objectName: "satin"
        visible: tab.selected
        anchors.fill: parent
        radius: 6
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Text {
            objectName: "title"
            anchors.verticalCenter: parent.verticalCenter
            text: tab.title
            textFormat: Text.PlainText
            maximumLineCount: 1
            font.family: Tokens.textStyle("callout").family
            font.pixelSize: Tokens.textStyle("callout").pixelSize
            font.weight: Font.Medium
            color: tab.selected ? tab.Environment.palette.ink : tab.Environment.palette.ink4
        }
        Rectangle {
            objectName: "badge"
            visible: tab.later
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: badgeText.implicitWidth + 8
            implicitHeight: badgeText.implicitHeight
            radius: 6
            color: tab.Environment.palette.quietFillStrong
            Text {
                id: badgeText
                objectName: "badgeText"
                anchors.centerIn: parent
                text: "Later"
                textFormat: Text.PlainText
                font.family: Tokens.textStyle("caption2").family
                font.pixelSize: Tokens.textStyle("caption2").pixelSize
                font.weight: Font.Medium
                color: tab.Environment.palette.ink3
            }
        }
    }
    HoverHandler { id: hover }
    HelpTip { objectName: "tip"; text: tab.help; shown: hover.hovered }
}
