import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Presence

// What the folder page says of one item (`item`, an mwItem), 320 wide and as tall as its content,
// 16 in from every edge, its parts 12 apart: the poster at 16:9 (letterboxed, radius 6); the name
// (wrapping) over its place (the page's drive, its folders and the item's date, " · " between);
// the tab strip, Info current and Transcript and Comments arriving later; the status with "Keep
// offline" where it is offered; size, kind and date; versions; links; who can open the drive; and
// "Show in Files". The column, its scrolling and its glass are the window's.
//
// It runs nothing itself: its keys raise keep, versions, share (New link), access (Manage) and
// reveal (Show in Files); while `shareSoon` New link stands disabled behind "Coming soon".
// `page` is { drive: { name, mounted } or null, trail: [{ id, name }] }; `role` is the person's
// role in the signed-in workspace, "" when nobody is signed in.
Item {
    id: inspector
    property var item
    property var page
    property string role: ""
    property color tint: "grey"
    property bool shareSoon: false
    // Now, for the dates (tests set their own).
    property var now: function() { return new Date() }
    signal keep()
    signal reveal()
    signal share()
    signal access()
    signal versions()

    readonly property bool hasItem: item !== undefined && item !== null
    readonly property bool dated: hasItem && item.modified !== undefined
    readonly property string modifiedText: dated ? MainWindowValues.modifiedText(item.modified, now()) : ""
    readonly property string place: {
        const parts = []
        if (page && page.drive) parts.push(page.drive.name)
        if (page && page.trail) for (const crumb of page.trail) parts.push(crumb.shownName ?? crumb.name)
        if (dated) parts.push(modifiedText)
        return parts.join(" \u00b7 ")
    }
    readonly property bool mountFirst: !page || !page.drive || !page.drive.mounted

    width: 320
    implicitWidth: 320
    implicitHeight: body.implicitHeight + 32

    component Heading: Text {
        textFormat: Text.PlainText
        font.family: Tokens.textStyle("caption").family
        font.pixelSize: Tokens.textStyle("caption").pixelSize
        font.weight: Font.DemiBold
        color: inspector.Environment.palette.ink2
    }
    component Sentence: Text {
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Tokens.textStyle("callout")
        color: inspector.Environment.palette.ink3
    }
    component Label: Text {
        textFormat: Text.PlainText
        font: Tokens.textStyle("callout")
        color: inspector.Environment.palette.ink3
    }
    component Value: Text {
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideMiddle
        font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
        color: inspector.Environment.palette.ink
    }

    ColumnLayout {
        id: body
        objectName: "body"
        x: 16
        y: 16
        width: inspector.width - 32
        spacing: 12

        Poster {
            objectName: "poster"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.round(width * 9 / 16)
            item: inspector.item
            tint: inspector.tint
            radius: 6
            letterbox: true
            quiet: false
        }

        ColumnLayout {
            objectName: "nameAndPlace"
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "name"
                Layout.fillWidth: true
                text: inspector.hasItem ? inspector.item.shownName : ""
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                font.family: Tokens.font("title").family
                font.pixelSize: Tokens.font("title").pixelSize
                font.letterSpacing: Tokens.font("title").letterSpacing
                font.weight: Font.DemiBold
                color: inspector.Environment.palette.ink
            }
            Text {
                objectName: "place"
                Layout.fillWidth: true
                visible: text !== ""
                text: inspector.place
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Tokens.textStyle("callout")
                color: inspector.Environment.palette.ink3
            }
        }

        Item {
            objectName: "tabs"
            Layout.fillWidth: true
            implicitHeight: tabRow.implicitHeight + 4
            Well {
                anchors.fill: parent
                radius: 8
            }
            RowLayout {
                id: tabRow
                anchors.fill: parent
                anchors.margins: 2
                spacing: 2
                InspectorTab { objectName: "infoTab"; Layout.fillWidth: true; title: "Info"; selected: true }
                InspectorTab { objectName: "transcriptTab"; title: "Transcript"; later: true }
                InspectorTab { objectName: "commentsTab"; title: "Comments"; later: true }
            }
        }

        Rectangle {
            objectName: "status"
            Layout.fillWidth: true
            implicitHeight: statusRow.implicitHeight + 12
            radius: 8
            color: inspector.Environment.palette.quietFill
            RowLayout {
                id: statusRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 6
                anchors.topMargin: 6
                anchors.bottomMargin: 6
                spacing: 8
                ItemMark {
                    objectName: "mark"
                    Layout.alignment: Qt.AlignVCenter
                    item: inspector.item
                    photo: true
                }
                Text {
                    objectName: "state"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    text: inspector.hasItem ? inspector.item.stateText : ""
                    textFormat: Text.PlainText
                    // Who has it open elsewhere is read whole, beside the key if need be.
                    wrapMode: Text.Wrap
                    font.family: Tokens.textStyle("callout").family
                    font.pixelSize: Tokens.textStyle("callout").pixelSize
                    font.weight: Font.Medium
                    color: inspector.Environment.palette.ink
                }
                Key {
                    objectName: "keepOffline"
                    visible: inspector.hasItem && inspector.item.canKeepOffline
                    symbol: "arrow.down.to.line"
                    title: "Keep offline"
                    onClicked: inspector.keep()
                }
            }
        }

        GridLayout {
            objectName: "details"
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 12
            rowSpacing: 6
            Label { text: "Size" }
            Value { objectName: "size"; Layout.fillWidth: true; text: inspector.hasItem ? inspector.item.sizeText : "" }
            Label { text: "Kind" }
            Value { objectName: "kind"; Layout.fillWidth: true; text: inspector.hasItem ? inspector.item.kindName : "" }
            Label { objectName: "modifiedLabel"; visible: inspector.dated; text: "Modified" }
            Value { objectName: "modified"; visible: inspector.dated; Layout.fillWidth: true; text: inspector.modifiedText }
        }

        ColumnLayout {
            objectName: "versionsPart"
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Heading { text: "Versions" }
                Item { Layout.fillWidth: true }
                Key {
                    objectName: "versions"
                    symbol: "clock.arrow.circlepath"
                    title: "Versions\u2026"
                    onClicked: inspector.versions()
                }
            }
            Row {
                spacing: 8
                Text {
                    text: "Current"
                    textFormat: Text.PlainText
                    font.family: Tokens.textStyle("callout").family
                    font.pixelSize: Tokens.textStyle("callout").pixelSize
                    font.weight: Font.Medium
                    color: inspector.Environment.palette.ink
                }
                Text {
                    objectName: "saved"
                    text: inspector.dated ? "Saved " + inspector.modifiedText : "Saved"
                    textFormat: Text.PlainText
                    font: Tokens.textStyle("callout")
                    color: inspector.Environment.palette.ink2
                }
            }
            Sentence {
                Layout.fillWidth: true
                text: "Every earlier version, and Restore or Save as a copy for any one."
            }
        }

        ColumnLayout {
            objectName: "sharePart"
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Heading { text: "Share" }
                Item { Layout.fillWidth: true }
                Item {
                    objectName: "linkControl"
                    implicitWidth: inspector.shareSoon ? soonRow.implicitWidth : newLink.implicitWidth
                    implicitHeight: inspector.shareSoon ? soonRow.implicitHeight : newLink.implicitHeight
                    Key {
                        id: newLink
                        objectName: "newLink"
                        visible: !inspector.shareSoon
                        symbol: "link"
                        title: "New link"
                        onClicked: inspector.share()
                    }
                    Row {
                        id: soonRow
                        objectName: "shareSoon"
                        visible: inspector.shareSoon
                        spacing: 8
                        readonly property string help: "Share links arrive in a later version. Nothing was shared."
                        ComingSoonLabel {
                            objectName: "soonLabel"
                            soon: true
                            spacing: 8
                            Key { objectName: "soonNewLink"; symbol: "link"; title: "New link"; onClicked: inspector.share() }
                        }
                        HoverHandler { id: soonHover }
                        HelpTip { objectName: "soonTip"; text: soonRow.help; shown: soonHover.hovered }
                    }
                }
            }
            Sentence {
                Layout.fillWidth: true
                text: "Every link to this file, who opened it, and Turn off, in one sheet."
            }
        }

        ColumnLayout {
            objectName: "accessPart"
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Heading { text: "Access" }
                Item { Layout.fillWidth: true }
                RoleMark {
                    objectName: "role"
                    visible: inspector.role !== ""
                    role: inspector.role
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    text: "Who can open this drive, and why"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Tokens.textStyle("callout")
                    color: inspector.Environment.palette.ink2
                }
                Key {
                    objectName: "manage"
                    title: "Manage"
                    onClicked: inspector.access()
                }
            }
        }

        Key {
            objectName: "showInFiles"
            symbol: "folder"
            title: "Show in Files"
            help: inspector.mountFirst ? "Mounts the drive first, then shows it in Files" : ""
            onClicked: inspector.reveal()
        }
    }
}
