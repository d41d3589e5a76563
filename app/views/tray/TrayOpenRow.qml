import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Tray

// A file open on another device (a trayOpen): its name (drive: path as tooltip) beside the in-use
// mark and the holder's 16-point avatar, 2 apart, over a tag of its drive and its line, with
// " · Since" and the day for a live row. While the pointer is over a live row of someone else whose
// holder has a name, "Ask " and that name stand at the end beside a "Coming soon" tag. The row is
// one accessible element.
TrayRow {
    id: row
    // A trayOpen value.
    property var open: TrayValues.open({})
    // The time the detail is read against (now, or a picture's fixed time).
    property date now: new Date()
    readonly property bool asks: hovered && open.ask !== ""

    title: open.title
    help: open.help
    Accessible.role: Accessible.Grouping
    Accessible.name: open.title + ", " + open.detail(now)

    leading: Component {
        Row {
            spacing: 2
            ResidencyMark {
                objectName: "mark"
                badge: "inUse"
                // The row's tooltip is the file's place; "In use" over it would say less.
                helps: false
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
            }
            Avatar {
                objectName: "avatar"
                name: row.open.avatarName
                size: 16
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    detail: Component { TrayDetailLine { tag: row.open.drive; text: row.open.detail(row.now) } }
    trailing: Component {
        // Hidden, the hint takes no room from the detail.
        Item {
            implicitWidth: row.asks ? ask.implicitWidth : 0
            implicitHeight: ask.implicitHeight
            Row {
                id: ask
                objectName: "ask"
                spacing: 4
                visible: row.asks
                Text {
                    text: row.open.ask
                    textFormat: Text.PlainText
                    font: Tokens.textStyle("callout")
                    color: row.Environment.palette.ink3
                    anchors.verticalCenter: parent.verticalCenter
                }
                Tag { text: "Coming soon"; anchors.verticalCenter: parent.verticalCenter }
            }
        }
    }
}
