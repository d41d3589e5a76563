import QtQuick
import QtQuick.Templates as T
import Pelk.Design

// A context menu drawn from a list of entries, each with id, title, symbol, enabled (a flag, or a
// function whose answer is followed while the menu is open), destructive, isDivider, shortcut and
// run (a function): `shown` (the entries as given, unless a view tidies them first) makes its
// rows, and `shortcutLabel` turns a shortcut into the text its row shows. A divider draws a
// hairline; a verb draws its symbol and title (and its shortcut), greyed and unclickable when
// disabled, in the danger colour when destructive. Choosing an entry runs it and closes the menu.
// A popup's items live in the window's overlay, outside the subtree that opened it: the menu
// carries that subtree's appearance, accessibility settings and backdrop over to them.
T.Menu {
    // Not `menu`: inside an entry that name is the item's own `menu`, null once it is taken out.
    id: entryMenu
    property var entries: []
    property var shown: entries
    property var shortcutLabel: sequence => sequence
    readonly property Item host: parent
    readonly property var palette_: surface.Environment.palette

    // The host's environment, set on each of the popup's two items.
    component Carried: QtObject {
        required property Item target
        readonly property var from: entryMenu.host ? entryMenu.host.Environment : null
        property int appearance: from && from.dark ? Environment.Dark : Environment.Light
        onAppearanceChanged: target.Environment.appearance = appearance
        property bool reduceTransparency: from ? from.reduceTransparency : false
        onReduceTransparencyChanged: target.Environment.reduceTransparency = reduceTransparency
        property bool increaseContrast: from ? from.increaseContrast : false
        onIncreaseContrastChanged: target.Environment.increaseContrast = increaseContrast
        property bool reduceMotion: from ? from.reduceMotion : false
        onReduceMotionChanged: target.Environment.reduceMotion = reduceMotion
        property bool glassStill: from ? from.glassStill : false
        onGlassStillChanged: target.Environment.glassStill = glassStill
        property Item glassBackdrop: from ? from.glassBackdrop : null
        onGlassBackdropChanged: target.Environment.glassBackdrop = glassBackdrop
        Component.onCompleted: {
            target.Environment.appearance = appearance
            target.Environment.reduceTransparency = reduceTransparency
            target.Environment.increaseContrast = increaseContrast
            target.Environment.reduceMotion = reduceMotion
            target.Environment.glassStill = glassStill
            target.Environment.glassBackdrop = glassBackdrop
        }
    }
    property list<QtObject> carried: [Carried { target: surface }, Carried { target: list }]

    implicitWidth: Math.max(200, contentWidth + leftPadding + rightPadding)
    implicitHeight: contentHeight + topPadding + bottomPadding
    padding: 5
    margins: 8
    modal: false

    contentItem: ListView {
        id: list
        implicitHeight: contentHeight
        implicitWidth: contentItem.childrenRect.width
        model: entryMenu.contentModel
        interactive: Window.window ? contentHeight + entryMenu.topPadding + entryMenu.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: entryMenu.currentIndex
    }

    background: FluidGlass {
        id: surface
        implicitWidth: 200
        radius: 10
        covers: true
    }

    Instantiator {
        model: entryMenu.shown
        delegate: T.MenuItem {
            id: row
            required property var modelData
            required property int index
            readonly property bool divider: modelData.isDivider
            objectName: "entry-" + modelData.id
            width: ListView.view ? ListView.view.width : implicitWidth
            implicitWidth: divider ? 0 : label.implicitWidth + leftPadding + rightPadding
            implicitHeight: divider ? 9 : 26
            leftPadding: 8
            rightPadding: 10
            enabled: !divider && (typeof modelData.enabled === "function" ? modelData.enabled() : modelData.enabled)
            text: modelData.title
            hoverEnabled: true
            Accessible.role: divider ? Accessible.Separator : Accessible.MenuItem
            Accessible.name: modelData.title
            // A menu item offers a screen reader no press of its own: it gets the click's.
            Accessible.onPressAction: if (row.enabled) row.triggered()
            onTriggered: modelData.run()

            contentItem: Item {
                id: label
                visible: !row.divider
                implicitWidth: symbol.width + 8 + title.implicitWidth + (shortcut.text ? 24 + shortcut.implicitWidth : 0)
                implicitHeight: 26
                readonly property color ink: row.modelData.destructive ? entryMenu.palette_.destructiveText
                                             : row.enabled ? entryMenu.palette_.ink : entryMenu.palette_.ink4
                Symbol {
                    id: symbol
                    width: 16
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: row.modelData.symbol
                    visible: name !== ""
                    color: label.ink
                }
                Text {
                    id: title
                    textFormat: Text.PlainText
                    x: symbol.width + 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.title
                    font: Tokens.textStyle("body")
                    color: label.ink
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, label.width - x - (shortcut.text ? shortcut.implicitWidth + 24 : 0))
                }
                Text {
                    id: shortcut
                    textFormat: Text.PlainText
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: entryMenu.shortcutLabel(row.modelData.shortcut)
                    font: Tokens.textStyle("callout")
                    color: entryMenu.palette_.ink3
                }
            }
            background: Item {
                Rectangle {
                    visible: row.divider
                    anchors.verticalCenter: parent.verticalCenter
                    x: 8
                    width: parent.width - 16
                    height: 1
                    color: entryMenu.palette_.edge
                }
                Rectangle {
                    objectName: "wash"
                    anchors.fill: parent
                    visible: !row.divider
                    radius: 6
                    color: row.enabled && (row.highlighted || row.hovered) ? entryMenu.palette_.stateHover : "transparent"
                }
            }
            // Return runs the entry that carries it while the menu is open.
            Shortcut {
                enabled: entryMenu.opened && row.enabled && row.modelData.shortcut !== ""
                sequence: row.modelData.shortcut
                onActivated: { row.modelData.run(); entryMenu.close() }
            }
        }
        onObjectAdded: (index, object) => entryMenu.insertItem(index, object)
        // The Instantiator destroys the entries it made; the menu only lets go of them, so a menu
        // whose entries change while it lives does not destroy them twice.
        onObjectRemoved: (index, object) => {
            for (let i = 0; i < entryMenu.count; ++i) {
                if (entryMenu.itemAt(i) === object) { entryMenu.takeItem(i); return }
            }
        }
    }
}
