import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Tray

// One drive in the tray's Drives tab: its artwork (the drive's picture, cross-fading into its ghost
// while it is not mounted or ejects), its name and status line, and a strip of file manager, settings and
// mount or eject controls. The file manager, settings and eject controls show only while the pointer is
// over the row or one of its controls has focus; the mount button, the busy ring and the eject of
// a refused drive always show. Each press calls one action; the row decides nothing about mounting.
//
// `drive`: {id, name, image (a URL, "" for none), ghostDark, ghostLight (URLs), state ("mounted",
// "notMounted", "mounting", "ejecting", "refused"), line, failed (the line is a failed mount's
// sentence, shown whole on up to four lines in the warning colour)}.
Item {
    id: row
    property var drive: ({ id: "", name: "", image: "", ghostDark: "", ghostLight: "", state: "notMounted", line: "" })
    property bool controlsShown: false
    signal open()
    signal openInFinder()
    signal settings()
    signal mount()
    signal eject()

    readonly property bool hovered: hover.hovered || Environment.interactionShown === Environment.Hover
    readonly property bool anyFocus: mainButton.activeFocus || finderButton.activeFocus || settingsButton.activeFocus
                                     || actionButton.activeFocus
    readonly property bool shown: controlsShown || hovered || anyFocus
    readonly property var controls: TrayValues.driveControls(drive.state, shown, drive.name)
    readonly property bool dimmed: TrayValues.driveDimmed(drive.state)
    // The line is the last mount's failure (the drive is not mounted).
    readonly property bool failed: drive.failed === true && drive.state === "notMounted"
    readonly property bool dark: Environment.dark
    readonly property bool reduceMotion: Environment.reduceMotion
    readonly property alias artwork: art
    readonly property alias driveLayer: driveLayer
    readonly property alias ghostLayer: ghostLayer
    readonly property alias nameText: nameLabel
    readonly property alias lineText: lineLabel
    readonly property alias mainButton: mainButton
    readonly property alias finderButton: finderButton
    readonly property alias settingsButton: settingsButton
    readonly property alias actionButton: actionButton
    readonly property alias busyRing: busy
    readonly property alias strip: strip
    // The row's menu, made at its first opening (none before): a menu made up front cost each row
    // as much as the rest of it, which a tray of many drives paid at every opening.
    property var contextMenu: null

    implicitWidth: 424
    implicitHeight: Math.max(48, layout.implicitHeight)
    Accessible.role: Accessible.Grouping
    Accessible.name: drive.name + ", " + drive.line

    Rectangle {
        objectName: "hoverFill"
        anchors.fill: parent
        radius: 10
        color: row.hovered ? row.Environment.palette.stateHover : "transparent"
    }
    HoverHandler { id: hover }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: row.openMenu()
    }
    // Its entries are built as it opens, for the drive as it is then: a tray of many drives whose
    // states change makes no menu rows for menus nobody opens.
    Component {
        id: menuMaker
        EntryMenu { objectName: "contextMenu" }
    }
    function openMenu() {
        if (!row.contextMenu) row.contextMenu = menuMaker.createObject(row, { parent: row })
        row.contextMenu.entries = TrayValues.driveMenu(row.drive.state, row.drive.name, function(action) { row.act(action) })
        row.contextMenu.popup()
    }
    function act(action) {
        if (action === "open") row.open()
        else if (action === "openInFinder") row.openInFinder()
        else if (action === "settings") row.settings()
        else if (action === "mount") row.mount()
        else if (action === "eject") row.eject()
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 4

        RowButton {
            id: mainButton
            objectName: "mainButton"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 0
            radius: 10
            selected: false
            rest: "transparent"
            lit: false
            ring: undefined
            hovers: false
            fills: true
            padding: 0
            Accessible.name: "Open " + row.drive.name + " in PELK DRIVE"
            HelpTip { text: "Open " + row.drive.name + " in PELK DRIVE"; shown: mainButton.hovered }
            onClicked: row.open()
            KeyNavigation.tab: finderButton
            contentItem: RowLayout {
                spacing: 12
                Item {
                    id: art
                    objectName: "artwork"
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    Layout.alignment: Qt.AlignVCenter
                    Accessible.ignored: true
                    Item {
                        id: driveLayer
                        objectName: "driveLayer"
                        anchors.fill: parent
                        opacity: row.dimmed ? 0 : 1
                        Behavior on opacity {
                            enabled: !row.reduceMotion
                            NumberAnimation { duration: Tokens.duration("enter"); easing: Tokens.easing("enter") }
                        }
                        Image {
                            objectName: "driveImage"
                            anchors.fill: parent
                            visible: row.drive.image !== ""
                            source: row.drive.image
                            sourceSize: Qt.size(64, 64)
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                            mipmap: true
                        }
                        Symbol {
                            objectName: "driveSymbol"
                            anchors.centerIn: parent
                            width: 22
                            height: 22
                            visible: row.drive.image === ""
                            name: "externaldrive"
                            color: row.Environment.palette.ink2
                        }
                    }
                    Item {
                        id: ghostLayer
                        objectName: "ghostLayer"
                        readonly property string source: row.dark ? (row.drive.ghostDark || "") : (row.drive.ghostLight || "")
                        anchors.fill: parent
                        opacity: row.dimmed ? TrayValues.ghostOpacity(row.dark) : 0
                        Behavior on opacity {
                            enabled: !row.reduceMotion
                            NumberAnimation { duration: Tokens.duration("enter"); easing: Tokens.easing("enter") }
                        }
                        Image {
                            objectName: "ghostImage"
                            anchors.fill: parent
                            visible: ghostLayer.source !== ""
                            source: ghostLayer.source
                            sourceSize: Qt.size(64, 64)
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                            mipmap: true
                        }
                        Symbol {
                            objectName: "ghostSymbol"
                            anchors.centerIn: parent
                            width: 22
                            height: 22
                            visible: ghostLayer.source === ""
                            name: "externaldrive"
                            color: row.Environment.palette.ink3
                        }
                    }
                }
                Column {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 0
                    Text {
                        id: nameLabel
                        objectName: "name"
                        width: parent.width
                        text: row.drive.name
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font: Tokens.textStyle("body")
                        color: row.Environment.palette.ink
                    }
                    Text {
                        id: lineLabel
                        objectName: "line"
                        width: parent.width
                        text: row.drive.line
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        // A mount's failure is read whole, in the warning colour, for as long as
                        // it stands: cut to one line it would lose the part that says what to do.
                        wrapMode: row.failed ? Text.Wrap : Text.NoWrap
                        maximumLineCount: row.failed ? 4 : 1
                        font: Tokens.textStyle("callout")
                        color: row.drive.state === "refused" || row.failed ? row.Environment.palette.signalWarning
                                                                           : row.Environment.palette.ink3
                        HoverHandler { id: lineHover }
                        HelpTip { text: row.drive.line; shown: lineHover.hovered }
                    }
                }
                Item {
                    objectName: "spacer"
                    Layout.minimumWidth: 8
                    Layout.preferredWidth: 8
                }
            }
        }

        Row {
            id: strip
            objectName: "strip"
            Layout.alignment: Qt.AlignVCenter
            spacing: 4
            opacity: 1

            GlyphButton {
                id: finderButton
                objectName: "finderButton"
                readonly property var control: row.controls.finder
                opacity: control.opacity
                enabled: control.enabled
                filled: control.filled
                Behavior on opacity {
                    enabled: !row.reduceMotion
                    NumberAnimation { duration: Tokens.duration("micro"); easing: Tokens.easing("micro") }
                }
                Accessible.name: control.label
                HelpTip { text: finderButton.control.tooltip; shown: finderButton.hovered && finderButton.opacity > 0 }
                contentItem: Symbol { name: finderButton.control.symbol; color: finderButton.glyphColour; width: 16; height: 16 }
                onClicked: row.openInFinder()
                KeyNavigation.tab: settingsButton
                KeyNavigation.backtab: mainButton
            }
            GlyphButton {
                id: settingsButton
                objectName: "settingsButton"
                readonly property var control: row.controls.settings
                opacity: control.opacity
                Behavior on opacity {
                    enabled: !row.reduceMotion
                    NumberAnimation { duration: Tokens.duration("micro"); easing: Tokens.easing("micro") }
                }
                Accessible.name: control.label
                HelpTip { text: settingsButton.control.tooltip; shown: settingsButton.hovered && settingsButton.opacity > 0 }
                contentItem: Symbol { name: settingsButton.control.symbol; color: settingsButton.glyphColour; width: 16; height: 16 }
                onClicked: row.settings()
                KeyNavigation.tab: actionButton.visible ? actionButton : null
                KeyNavigation.backtab: finderButton
            }
            GlyphButton {
                id: actionButton
                objectName: "actionButton"
                readonly property var control: row.controls.action
                visible: control.button
                opacity: control.opacity
                filled: control.filled
                tint: control.tint === "amber" ? row.Environment.palette.signalWarning : undefined
                Behavior on opacity {
                    enabled: !row.reduceMotion
                    NumberAnimation { duration: Tokens.duration("micro"); easing: Tokens.easing("micro") }
                }
                Accessible.name: control.label
                HelpTip { text: actionButton.control.tooltip; shown: actionButton.hovered && actionButton.opacity > 0 }
                contentItem: Symbol { name: actionButton.control.symbol; color: actionButton.glyphColour; width: 16; height: 16 }
                onClicked: row.drive.state === "notMounted" ? row.mount() : row.eject()
                KeyNavigation.backtab: settingsButton
            }
            Item {
                objectName: "busy"
                visible: !row.controls.action.button
                width: 28
                height: 28
                Accessible.role: Accessible.Animation
                Accessible.name: row.controls.action.label
                HoverHandler { id: busyHover }
                HelpTip { text: row.controls.action.tooltip; shown: busyHover.hovered }
                TrayBusyRing { id: busy; anchors.centerIn: parent; visible: parent.visible }
            }
        }
    }
}
