import QtQuick
import Pelk.Design

// A first-run card, filling the width it is given: the hero, the content (its blocks 12 apart),
// the keys and the footnote (caption, tertiary ink, at most 336 wide, never cut short), 24 apart
// and centred, padded 32 a side, 24 below and 32 above, or 60 with the Back key at the top left.
// `back` and `escapeAction` are functions or null: a Back key runs `back` (shown off with `backOff`),
// and the Escape key runs `escapeAction`; without one the card binds nothing to Escape.
FocusScope {
    id: card
    property Component hero: null
    property string footnote
    property var back: null
    property bool backOff: false
    property var escapeAction: null
    default property alias content: contentColumn.data
    property alias keys: keysSlot.data
    readonly property real topPadding: back ? 60 : 32
    readonly property real innerWidth: Math.max(0, width - 64)

    implicitWidth: 400
    implicitHeight: topPadding + column.implicitHeight + 24

    Column {
        id: column
        objectName: "column"
        x: 32
        y: card.topPadding
        width: card.innerWidth
        spacing: 24

        Loader {
            objectName: "heroSlot"
            active: card.hero !== null
            visible: active
            anchors.horizontalCenter: parent.horizontalCenter
            sourceComponent: card.hero
        }
        Column {
            id: contentColumn
            objectName: "content"
            width: parent.width
            spacing: 12
            onChildrenChanged: { for (let i = 0; i < children.length; ++i) children[i].width = Qt.binding(() => contentColumn.width) }
        }
        Item {
            id: keysSlot
            objectName: "keysSlot"
            width: parent.width
            height: childrenRect.height
            onChildrenChanged: { for (let i = 0; i < children.length; ++i) children[i].width = Qt.binding(() => keysSlot.width) }
        }
        Text {
            objectName: "footnote"
            visible: card.footnote !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(336, parent.width)
            text: card.footnote
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Tokens.textStyle("caption")
            color: card.Environment.palette.ink3
        }
    }

    FRQuiet {
        objectName: "back"
        visible: card.back !== null
        x: 12
        y: 12
        title: "Back"
        symbol: "chevron.left"
        enabled: !card.backOff
        onRun: card.back()
    }

    // The Escape key only: nothing to see, point at or read.
    Shortcut {
        objectName: "escape"
        sequence: "Escape"
        enabled: card.escapeAction !== null
        onActivated: card.escapeAction()
    }
}
