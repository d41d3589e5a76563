import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Tray

// The share tab's content: the links a person sent, by where they stand. A failure shows its
// message under a warning triangle; a denial, a load still running and links not yet offered show
// that links are on their way. Ready (and offline, under a line saying the links still open) it
// lists the first six live links, each drawn by `row`, then an "All links" row that counts every
// link, ended ones too; with no live link, how to send one. What the tab shows is TrayValues.share's.
//
// `links` are objects with at least {id, life}. `row` is the component of one link's row: its root
// has a `link` property, set to the link, and a `copy()` signal, which copies that link.
Item {
    id: share
    property string phase: "unavailable"
    // The failure's (or denial's) message.
    property string message: ""
    property var links: []
    property Component row
    signal copy(var link)
    signal openAll()
    readonly property var layout: TrayValues.share(phase, message, links)
    readonly property alias offlineLabel: offline
    readonly property alias empty: empty
    readonly property alias linkRows: linkRows
    readonly property alias allLinks: allLinks

    implicitWidth: 424
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: share.width
        spacing: 4

        Item {
            id: offline
            objectName: "offline"
            visible: share.layout.offline
            width: share.width
            height: offlineText.implicitHeight + 4
            SymbolLabel {
                id: offlineText
                x: 8
                width: parent.width - 16
                symbol: "wifi.slash"
                text: "You\u2019re offline. These links still open for the people who have them."
                font: Tokens.textStyle("callout")
                color: share.Environment.palette.ink2
            }
        }
        TrayEmpty {
            id: empty
            objectName: "empty"
            visible: share.layout.empty !== undefined
            width: share.width
            symbol: visible ? share.layout.empty.symbol : ""
            title: visible ? share.layout.empty.title : ""
            message: visible ? share.layout.empty.message : ""
        }
        Repeater {
            id: linkRows
            model: KeyedList { values: share.layout.rows }
            Loader {
                id: slot
                required property var value
                objectName: "link-" + value.id
                width: share.width
                sourceComponent: share.row
                Binding { target: slot.item; property: "link"; value: slot.value; when: slot.item !== null }
                Connections {
                    target: slot.item
                    ignoreUnknownSignals: true
                    function onCopy() { share.copy(slot.value) }
                }
            }
        }
        RowButton {
            id: allLinks
            objectName: "allLinks"
            visible: share.layout.allLinks !== ""
            width: share.width
            radius: 10
            selected: false
            rest: "transparent"
            lit: false
            ring: undefined
            hovers: true
            fills: true
            padding: 0
            Accessible.name: "All links"
            onClicked: share.openAll()
            contentItem: TrayRow {
                title: "All links"
                leading: Component {
                    Symbol {
                        objectName: "allLinksSymbol"
                        name: "link"
                        font: Tokens.textStyle("body")
                        width: implicitWidth
                        height: implicitHeight
                        color: share.Environment.palette.ink2
                    }
                }
                detail: Component { TrayDetailLine { objectName: "allLinksDetail"; text: share.layout.allLinks; figures: true } }
                trailing: Component {
                    Symbol {
                        name: "chevron.right"
                        font: Tokens.textStyle("caption")
                        width: implicitWidth
                        height: implicitHeight
                        color: share.Environment.palette.ink3
                    }
                }
            }
        }
    }
}
