import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Tray

// The line that sums up a group of uploads or downloads (a trayGroup), a row button of radius 10
// that opens or closes the group: the group's mark at its progress, its title over its line, its
// bar (blue for uploads, teal for downloads, live while it moves), its percentage and a chevron
// (in 20, ink3) turned half round while the group is open along the 0.18 s curve (at once with
// reduce motion). Its context menu shows or hides the files.
RowButton {
    id: summary
    property var group
    property bool open: false
    signal toggle()
    readonly property bool reduceMotion: Environment.reduceMotion
    readonly property alias chevron: chevron

    radius: 10
    onClicked: toggle()
    Accessible.name: group ? group.accessibleLabel : ""
    Accessible.description: open ? "Hides the files" : "Shows the files"

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }
    EntryMenu {
        id: menu
        objectName: "contextMenu"
        entries: TrayValues.summaryMenu(summary.open, function() { summary.toggle() })
    }

    contentItem: TrayRow {
        title: summary.group ? summary.group.title : ""
        leading: Component {
            ResidencyMark { badge: summary.group.badge; progress: summary.group.fraction }
        }
        detail: Component { TrayDetailLine { text: summary.group.line; figures: true } }
        trailing: Component {
            Row {
                spacing: 12
                MeterBar {
                    barWidth: 48
                    fraction: summary.group.fraction
                    tint: summary.Environment.palette[summary.group.tint]
                    live: summary.group.live
                    anchors.verticalCenter: parent.verticalCenter
                }
                Percent { fraction: summary.group.fraction; anchors.verticalCenter: parent.verticalCenter }
                Item {
                    width: 20
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    Symbol {
                        id: chevronSymbol
                        objectName: "chevron"
                        anchors.centerIn: parent
                        width: 12
                        height: 12
                        name: "chevron.down"
                        color: summary.Environment.palette.ink3
                        rotation: chevron.angle
                    }
                }
            }
        }
    }
    // The chevron's turn: 180 while open.
    QtObject {
        id: chevron
        property real angle: summary.open ? 180 : 0
        Behavior on angle {
            enabled: !summary.reduceMotion
            NumberAnimation { duration: Tokens.duration("settle"); easing: Tokens.easing("settle") }
        }
    }
}
