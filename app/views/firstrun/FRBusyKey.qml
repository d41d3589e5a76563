import QtQuick
import Pelk.Design
import Pelk.Updates

// The primary key's place while its work runs: the prominent wide key with a spinner in the key's
// label ink before the title, at full strength; it cannot be pressed.
KeyButton {
    id: busy
    property string title
    prominent: true
    wide: true
    text: title
    focusPolicy: Qt.NoFocus
    hoverEnabled: false
    Accessible.name: title
    Accessible.onPressAction: {}

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            UpdateRing {
                objectName: "spinner"
                anchors.verticalCenter: parent.verticalCenter
                size: 12
                tint: busy.Environment.palette.accentInk
            }
            Text {
                objectName: "title"
                anchors.verticalCenter: parent.verticalCenter
                text: busy.title
                textFormat: Text.PlainText
                font: busy.font
                color: busy.Environment.palette.accentInk
            }
        }
    }
    MouseArea {
        objectName: "shield"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
    }
}
