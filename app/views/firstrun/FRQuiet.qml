import QtQuick
import Pelk.Design
import Pelk.Updates

// A quiet key of a first-run card: a spinner while `busy`, the symbol when there is one, then the
// title, in the callout style and secondary ink, 8 a side and at least 28 tall, on a row button
// with a clear rest. While busy it ignores clicks but is drawn at full strength.
RowButton {
    id: quiet
    property string title
    property string symbol
    property bool busy: false
    signal run()

    radius: 8
    selected: false
    rest: "transparent"
    lit: false
    hovers: true
    fills: true
    text: title
    Accessible.name: title
    Accessible.onPressAction: if (quiet.enabled && !quiet.busy) quiet.run()
    leftPadding: 8
    rightPadding: 8
    implicitHeight: Math.max(28, implicitContentHeight)
    onClicked: if (!busy) run()

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Row {
            id: label
            anchors.centerIn: parent
            spacing: 4
            UpdateRing {
                objectName: "spinner"
                visible: quiet.busy
                anchors.verticalCenter: parent.verticalCenter
                size: 12
                tint: quiet.Environment.palette.ink2
            }
            Symbol {
                objectName: "symbol"
                visible: quiet.symbol !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: quiet.symbol
                color: quiet.Environment.palette.ink2
                font: Tokens.textStyle("caption")
            }
            Text {
                objectName: "title"
                anchors.verticalCenter: parent.verticalCenter
                text: quiet.title
                textFormat: Text.PlainText
                font: Tokens.textStyle("callout")
                color: quiet.Environment.palette.ink2
            }
        }
    }
    // Busy, the key swallows the pointer rather than dimming.
    MouseArea {
        anchors.fill: parent
        enabled: quiet.busy
        visible: enabled
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
    }
}
