import QtQuick
import Pelk.Design
import Pelk.Tray

// One transfer in the activity tab (a trayTransfer): its name over a tag of its drive and "done of
// size"; at the right its bar (48 wide, in the row's tint, live while it moves), percentage and
// glyph (in 20). A row listed inside an open group (`nested`) leaves its picture slot blank so its
// title lines up under the group's; the single row of a one-row group shows the document symbol.
TrayRow {
    id: row
    property var transfer
    property bool nested: false
    title: transfer ? transfer.title : ""
    help: transfer ? transfer.help : ""
    leading: Component {
        Symbol {
            objectName: "doc"
            visible: !row.nested
            width: 20
            height: 20
            name: "doc"
            color: row.Environment.palette.ink3
        }
    }
    detail: Component { TrayDetailLine { tag: row.transfer.drive; text: row.transfer.detail; figures: true } }
    trailing: Component {
        Row {
            spacing: 12
            MeterBar {
                barWidth: 48
                fraction: row.transfer.fraction
                tint: row.Environment.palette[row.transfer.tint]
                live: row.transfer.live
                anchors.verticalCenter: parent.verticalCenter
            }
            Percent { fraction: row.transfer.fraction; anchors.verticalCenter: parent.verticalCenter }
            Item {
                width: 20
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                TransferGlyph { anchors.centerIn: parent; transfer: row.transfer }
            }
        }
    }
}
