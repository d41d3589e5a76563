import QtQuick
import Pelk.Design
import Pelk.MainWindow

// A place of the rail: the symbol `symbol` in the body face, in ink while the window shows the
// place (`on`) and ink2 otherwise, centred on a 40 x 40 row button (corners 8, the selection wash
// while on) that takes clicks over its whole square. A click runs `action`; a secondary click
// opens `menu` (menu entries). Its tooltip and accessible name are `title`.
Item {
    id: place
    property string symbol: ""
    property string title: ""
    property bool on: false
    property var menu: []
    property var action: function() {}
    readonly property alias selected: button.selected
    readonly property alias button: button

    implicitWidth: 40
    implicitHeight: 40

    RowButton {
        id: button
        objectName: "button"
        anchors.fill: parent
        padding: 0
        radius: 8
        selected: place.on
        Accessible.name: place.title
        Accessible.role: Accessible.Button
        onClicked: if (typeof place.action === "function") place.action()
        HelpTip { objectName: "tip"; text: place.title; shown: button.hovered }

        contentItem: Item {
            Symbol {
                objectName: "symbol"
                anchors.centerIn: parent
                name: place.symbol
                font: Tokens.textStyle("body")
                color: place.on ? button.palette_.ink : button.palette_.ink2
            }
        }
    }

    MouseArea {
        objectName: "menuArea"
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: if (place.menu.length > 0) placeMenu.popup()
    }
    EntryMenu {
        id: placeMenu
        objectName: "menu"
        entries: place.menu
    }
}
