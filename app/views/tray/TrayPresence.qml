import QtQuick
import Pelk.Design
import Pelk.Tray

// The tray's section of files open on other devices (a trayPresence): under the "Open on other
// devices" heading (8 in from every side), one TrayOpenRow per distinct file, kept by its identity
// and settling in by its place; and when the daemon could not tell, a notice with a question mark
// ("Can’t check who has files open right now", callout, ink3, 8 in at the sides, at least 28 high)
// whose tooltip is the daemon's sentence. Nothing at all for an answer with neither.
Column {
    id: section
    property var answer: TrayValues.presence({})
    // The time the rows' days are read against.
    property date now: new Date()
    readonly property var shown: answer.shown
    readonly property bool present: answer.isUnavailable || shown.length > 0

    visible: present
    height: present ? implicitHeight : 0
    width: parent ? parent.width : 424
    spacing: 0

    Item {
        objectName: "title"
        width: section.width
        height: heading.implicitHeight + 16
        SectionLabel { id: heading; x: 8; y: 8; text: "Open on other devices" }
    }
    Repeater {
        model: KeyedList { values: section.shown }
        Item {
            id: entry
            required property var value
            required property int index
            objectName: "open-" + value.id
            width: section.width
            height: openRow.implicitHeight
            SettleIn {
                index: entry.index
                perRow: false
                lead: 0
                anchors.fill: parent
                TrayOpenRow { id: openRow; objectName: "row"; width: section.width; open: entry.value; now: section.now }
            }
        }
    }
    Item {
        objectName: "unavailable"
        visible: section.answer.isUnavailable
        width: section.width
        height: visible ? Math.max(28, notice.implicitHeight) : 0
        SymbolLabel {
            id: notice
            x: 8
            width: Math.min(implicitWidth, parent.width - 16)
            anchors.verticalCenter: parent.verticalCenter
            symbol: "questionmark.circle"
            text: "Can\u2019t check who has files open right now"
            font: Tokens.textStyle("callout")
            color: section.Environment.palette.ink3
        }
        HoverHandler { id: noticeHover }
        HelpTip { objectName: "help"; text: section.answer.unavailable; shown: noticeHover.hovered }
    }
}
