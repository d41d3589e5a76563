import QtQuick
import Pelk.Design
import Pelk.Tray

// The strip of the four tabs in a well of radius 10 (4 of padding, 8 in from the sides): equal
// tabs at least 28 high, 4 apart, each its title (body; ink when selected, ink2 otherwise) with a
// count chip when its count is above 0. One satin pill of radius 8 lies behind the selected tab's
// label and follows the selection on the 0.28 s critically damped spring, or jumps with reduce
// motion. Tooltip and accessible name: the title, or "Drives, 1" with a count. `selection` is the
// tab's raw value ("activity", ...); `counts` maps raw values to numbers.
Item {
    id: strip
    property string selection: "activity"
    property var counts: ({})
    readonly property var tabs: TrayValues.tabs()
    readonly property bool reduceMotion: Environment.reduceMotion
    readonly property alias pill: pill
    readonly property int selectedIndex: Math.max(0, tabs.indexOf(selection))
    readonly property real tabWidth: (well.width - 8 - 4 * (tabs.length - 1)) / tabs.length
    // At least 28: a label (a line of body text beside a 20-high chip) never asks for more.
    readonly property real tabHeight: 28
    // The pill glides only once the strip has been laid out, so it appears in place.
    property bool settled: false
    Component.onCompleted: Qt.callLater(function() { strip.settled = true })

    implicitWidth: 440
    implicitHeight: tabHeight + 8

    function tabAt(i) { return buttons.itemAt(i) }

    Well {
        id: well
        objectName: "well"
        x: 8
        width: parent.width - 16
        height: parent.height
        radius: 10
    }
    // The hover and press washes, under the pill.
    Row {
        x: well.x + 4
        y: 4
        spacing: 4
        Repeater {
            id: buttons
            model: strip.tabs
            RowButton {
                required property string modelData
                required property int index
                readonly property string tab: modelData
                readonly property bool selectedTab: strip.selection === tab
                readonly property string help: TrayValues.tabHelp(tab, strip.counts[tab])
                objectName: "tab-" + tab
                width: strip.tabWidth
                height: strip.tabHeight
                radius: 8
                focusPolicy: Qt.TabFocus
                onClicked: strip.selection = tab
                Accessible.role: Accessible.PageTab
                Accessible.name: help
                Accessible.selectable: true
                Accessible.selected: selectedTab
                HelpTip { text: parent.help; shown: parent.hovered }
                contentItem: Item {}
            }
        }
    }
    SatinKey {
        id: pill
        objectName: "pill"
        radius: 8
        y: 4
        height: strip.tabHeight
        x: well.x + 4 + strip.selectedIndex * (strip.tabWidth + 4)
        width: strip.tabWidth
        Behavior on x {
            enabled: strip.settled && !strip.reduceMotion
            NumberAnimation { duration: Tokens.duration("motionPopoverIn"); easing: Tokens.easing("motionPopoverIn") }
        }
        Behavior on width {
            enabled: strip.settled && !strip.reduceMotion
            NumberAnimation { duration: Tokens.duration("motionPopoverIn"); easing: Tokens.easing("motionPopoverIn") }
        }
    }
    // The labels, over the pill; the buttons beneath take the clicks.
    Row {
        id: labels
        x: well.x + 4
        y: 4
        spacing: 4
        Repeater {
            id: labelRepeater
            model: strip.tabs
            Item {
                required property string modelData
                readonly property string tab: modelData
                readonly property var chip: TrayValues.chipCount(strip.counts[tab])
                objectName: "label-" + tab
                width: strip.tabWidth
                height: strip.tabHeight
                Row {
                    anchors.centerIn: parent
                    spacing: 4
                    width: Math.min(implicitWidth, parent.width - 8)
                    Text {
                        objectName: "title"
                        text: TrayValues.tabTitle(parent.parent.tab)
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        font: Tokens.textStyle("body")
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: Math.floor(Tokens.textStyle("body").pixelSize * 0.75)
                        width: Math.min(implicitWidth, parent.parent.width - 8 - (chipItem.visible ? chipItem.width + 4 : 0))
                        color: strip.selection === parent.parent.tab ? strip.Environment.palette.ink : strip.Environment.palette.ink2
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    CountChip {
                        id: chipItem
                        objectName: "chip"
                        visible: parent.parent.chip !== undefined
                        count: visible ? parent.parent.chip : 0
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
}
