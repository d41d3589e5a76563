import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Share

// One share link's row: its status tag, with `showItem` the well of its kind and the item's name,
// who it reaches, who has it open now and how it was used, then the keys its life offers (Update,
// copy and Settings for a live link, Renew for one turned off or ended, none once removed). The
// whole row opens its menu on a right click; a live link is turned off only from there: inside a
// confirmation host the host asks first and only its verb turns the link off, without one the
// owner is asked to confirm (`confirmTurnOff`). Padded 12 on the leading side, 8 elsewhere, at
// least 56 high, dimmed to 0.8 unless live. The row keeps nothing: every action is a signal.
Item {
    id: row
    property var link: ({})
    property bool showItem: false
    property bool editing: false
    // The moment the lines are read at, in Unix milliseconds; 0: the clock's.
    property double now: 0
    property QtObject host: ViewEnvironment.confirmHost
    readonly property var lines: ShareValues.linkRow(link, editing, now)
    readonly property var palette_: Environment.palette
    readonly property alias menu: rowMenu

    signal renew(var link)
    signal copy(var link)
    signal update(var link)
    // The link to open its settings, null to close them.
    signal edit(var link)
    signal turnOff(var link)
    signal confirmTurnOff(var link)

    function run(verb) {
        if (verb === "renew") row.renew(link)
        else if (verb === "copy") row.copy(link)
        else if (verb === "update") row.update(link)
        else if (verb === "edit") row.edit(editing ? null : link)
        else if (verb === "turnOff") askTurnOff()
    }
    function askTurnOff() {
        const asked = link
        if (host) {
            const h = host
            h.ask(lines.question, function(answer) {
                if (answer !== "verb") return
                h.dismiss()
                row.turnOff(asked)
            })
        } else {
            row.confirmTurnOff(asked)
        }
    }

    implicitWidth: 560
    implicitHeight: Math.max(56, layout.implicitHeight + 16)
    // The narrowest the row draws whole: its tag, well, keys and padding, and a little of its lines.
    readonly property real minimumWidth: layout.implicitWidth - textStack.implicitWidth + textStack.Layout.minimumWidth + 20
    opacity: lines.live ? 1 : 0.8
    Accessible.role: Accessible.ListItem
    Accessible.name: lines.name

    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: rowMenu.entries.length > 0
        onTapped: rowMenu.popup()
    }

    RowLayout {
        id: layout
        objectName: "rowLayout"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 12

        LifeTag { objectName: "lifeTag"; life: row.link.life || "live" }
        KindWell {
            objectName: "kindWell"
            visible: row.showItem
            side: 32
            symbol: row.lines.kindSymbol
        }
        ColumnLayout {
            id: textStack
            objectName: "textStack"
            Layout.fillWidth: true
            // A narrow row squeezes the lines before the keys: a line given no width at all would
            // draw whole over them, so the stack keeps a little and cuts what it cannot show.
            Layout.minimumWidth: 24
            clip: true
            spacing: 2
            Text {
                objectName: "item"
                textFormat: Text.PlainText
                visible: row.showItem
                Layout.fillWidth: true
                text: row.link.item || ""
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.family: Tokens.textStyle("body").family
                font.pixelSize: Tokens.textStyle("body").pixelSize
                font.weight: Font.Medium
                color: row.palette_.ink
            }
            Text {
                objectName: "who"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.lines.who
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font: Tokens.textStyle(row.showItem ? "callout" : "body")
                color: row.showItem ? row.palette_.ink2 : row.palette_.ink
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Symbol {
                    objectName: "openNowEye"
                    visible: row.lines.openNow !== ""
                    name: "eye"
                    font: Tokens.textStyle("callout")
                    color: row.palette_.ink2
                    Accessible.ignored: true
                }
                Text {
                    objectName: "openNow"
                    textFormat: Text.PlainText
                    visible: row.lines.openNow !== ""
                    // Cut with the activity after it when the row is narrow, never mid-letter.
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    text: row.lines.openNow
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
                    color: row.palette_.ink2
                }
                Text {
                    objectName: "activity"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: row.lines.activity
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
                    color: row.palette_.ink3
                }
            }
        }
        Item { Layout.minimumWidth: 8; Layout.preferredWidth: 8 }
        Repeater {
            model: row.lines.keys
            Key {
                required property var modelData
                objectName: "key-" + modelData.verb
                symbol: modelData.symbol
                title: modelData.title
                help: modelData.help
                onClicked: row.run(modelData.verb)
            }
        }
    }

    ContextMenu {
        id: rowMenu
        objectName: "rowMenu"
        entries: {
            const out = []
            for (const e of row.lines.menu) {
                if (e.divider) out.push({ id: "divider-" + e.verb, title: "", symbol: "", enabled: false, destructive: false,
                                             isDivider: true, shortcut: "", run: function() {} })
                const verb = e.verb
                out.push({ id: verb, title: e.title, symbol: e.symbol, enabled: true, destructive: e.destructive,
                           isDivider: false, shortcut: "", run: function() { row.run(verb) } })
            }
            return out
        }
    }
}
