import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow

// A link's address with its copy key, 8 apart and centred. The address is `url` in ink followed
// without a gap by `key` in ink3, in the callout style on one line cut at the well's edge, 12 in
// from the sides of a well of radius 8 that takes the width offered and is at least 32 high; it
// can be selected with the pointer whether or not the key may be pressed. The key reads "Copy
// link" with "doc.on.doc", prominent, or, while `copied` is set, "Copied" with "checkmark", plain;
// it runs `copy` and is disabled while `copyEnabled` is unset. The field keeps no timer: "Copied"
// shows for as long as its owner keeps `copied` set.
Item {
    id: field
    property string url
    property string key
    property bool copied: false
    property bool copyEnabled: true
    signal copy()

    implicitWidth: 320
    implicitHeight: row.implicitHeight

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 8
        Item {
            id: address
            objectName: "address"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            Layout.minimumHeight: 32
            implicitHeight: Math.max(32, line.implicitHeight)
            Well {
                anchors.fill: parent
                radius: 8
            }
            Item {
                id: inner
                x: 12
                width: Math.max(0, parent.width - 24)
                height: parent.height
                clip: true
                Row {
                    id: line
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0
                    TextEdit {
                        objectName: "url"
                        text: field.url
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.NoWrap
                        font: Tokens.textStyle("callout")
                        color: field.Environment.palette.ink
                        selectionColor: field.Environment.palette.quietFillStrong
                        selectedTextColor: field.Environment.palette.ink
                    }
                    TextEdit {
                        objectName: "key"
                        text: field.key
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.NoWrap
                        font: Tokens.textStyle("callout")
                        color: field.Environment.palette.ink3
                        selectionColor: field.Environment.palette.quietFillStrong
                        selectedTextColor: field.Environment.palette.ink
                    }
                }
            }
        }
        Key {
            objectName: "copyKey"
            Layout.alignment: Qt.AlignVCenter
            symbol: field.copied ? "checkmark" : "doc.on.doc"
            title: field.copied ? "Copied" : "Copy link"
            prominent: !field.copied
            enabled: field.copyEnabled
            onClicked: field.copy()
        }
    }
}
