import QtQuick
import QtQuick.Layouts
import Pelk.Design

// The pick-a-time menu over the host's pick ({day: "today"|"tomorrow", hour, minute, pm}), which
// it edits in place through `pickEdited`: the day, the hour and minute fields, AM or PM, and
// "Back" and "Set reminder" (which raises `remind`). The target is worked out on every change of
// the pick or of `now` (rules.pickDate); without one "That time has passed." shows and "Set
// reminder" is off.
MenuFrame {
    id: menu
    property var pick: ({ day: "tomorrow", hour: "9", minute: "00", pm: false })
    property QtObject rules: null
    // The host's present; the target is worked out against it.
    property double now: 0
    signal pickEdited(var pick)
    signal back()
    signal remind(double at)

    readonly property var target: rules ? (now, rules.pickDate(pick.day === "tomorrow", pick.hour, pick.minute, pick.pm))
                                        : undefined
    readonly property bool hasTarget: target !== undefined && target !== null
    function edited(field, value) {
        const next = Object.assign({}, pick)
        next[field] = value
        pickEdited(next)
    }
    Accessible.role: Accessible.PopupMenu
    Accessible.name: "Pick a time"

    SectionLabel {
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.preferredHeight: 32
        text: "Pick a time"
        label.anchors.verticalCenter: verticalCenter
    }
    RowLayout {
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        spacing: 8
        Segments {
            objectName: "day"
            label: "Day"
            options: [{ label: "Today", value: "today" }, { label: "Tomorrow", value: "tomorrow" }]
            selection: menu.pick.day
            onChosen: (value) => menu.edited("day", value)
        }
    }
    RowLayout {
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        spacing: 8
        Item {
            implicitWidth: time.implicitWidth + 16
            implicitHeight: 28
            Well { anchors.fill: parent; radius: 8 }
            Row {
                id: time
                anchors.centerIn: parent
                spacing: 4
                TimeDigits {
                    objectName: "hour"
                    anchors.verticalCenter: parent.verticalCenter
                    rules: menu.rules
                    lower: 1
                    upper: 12
                    label: "Hour"
                    text: menu.pick.hour
                    onTextChanged: if (text !== menu.pick.hour) menu.edited("hour", text)
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: ":"
                    font: Tokens.textStyle("body")
                    color: menu.Environment.palette.ink3
                }
                TimeDigits {
                    objectName: "minute"
                    anchors.verticalCenter: parent.verticalCenter
                    rules: menu.rules
                    lower: 0
                    upper: 59
                    pad: true
                    label: "Minute"
                    text: menu.pick.minute
                    onTextChanged: if (text !== menu.pick.minute) menu.edited("minute", text)
                }
            }
        }
        Item { Layout.fillWidth: true }
        Segments {
            objectName: "half"
            label: "AM or PM"
            options: [{ label: "AM", value: false }, { label: "PM", value: true }]
            selection: menu.pick.pm
            onChosen: (value) => menu.edited("pm", value)
        }
    }
    Text {
        objectName: "passed"
        visible: !menu.hasTarget
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        text: "That time has passed."
        textFormat: Text.PlainText
        font: Tokens.textStyle("callout")
        color: menu.Environment.palette.ink3
    }
    RowLayout {
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        KeyButton {
            objectName: "back"
            text: "Back"
            onClicked: menu.back()
        }
        KeyButton {
            objectName: "setReminder"
            prominent: true
            text: "Set reminder"
            enabled: menu.hasTarget
            // The moment as last worked out, not again at the click.
            onClicked: if (menu.hasTarget) menu.remind(menu.target)
        }
    }
}
