import QtQuick
import Pelk.Design
import Pelk.FirstRun

// An approval code as two groups of cells, 16 apart: the first three characters and the next
// three, each in a 40 x 48 well, 4 apart, in the title style set medium and monospaced; a seventh
// character on is not shown. The person can select the characters; assistive tools read the whole
// code as one element, "Code" and each character.
Item {
    id: codeView
    property string code
    readonly property var groups: FirstRunValues.codeGroups(codeView.code)
    readonly property font cellFont: {
        const f = Tokens.monospaced(Tokens.textStyle("title"))
        f.weight = Font.Medium
        return f
    }

    implicitWidth: row.implicitWidth
    implicitHeight: 48
    Accessible.role: Accessible.StaticText
    Accessible.name: FirstRunValues.codeLabel(codeView.code)

    // The two groups placed by hand: an empty group still keeps its 16 from the other, as an empty
    // row among positioned ones would not.
    Item {
        id: row
        readonly property real firstWidth: groupRepeater.count > 0 && groupRepeater.itemAt(0) ? groupRepeater.itemAt(0).implicitWidth : 0
        readonly property real secondWidth: groupRepeater.count > 1 && groupRepeater.itemAt(1) ? groupRepeater.itemAt(1).implicitWidth : 0
        implicitWidth: firstWidth + 16 + secondWidth
        implicitHeight: 48
        width: implicitWidth
        height: 48
        anchors.horizontalCenter: parent.horizontalCenter
        Repeater {
            id: groupRepeater
            model: codeView.groups
            Row {
                objectName: "group" + index
                required property var modelData
                required property int index
                x: index === 0 ? 0 : row.firstWidth + 16
                spacing: 4
                Repeater {
                    model: modelData
                    Item {
                        objectName: "cell"
                        required property string modelData
                        width: 40
                        height: 48
                        Well { anchors.fill: parent; radius: 8 }
                        TextEdit {
                            anchors.centerIn: parent
                            text: parent.modelData
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            activeFocusOnPress: false
                            font: codeView.cellFont
                            color: codeView.Environment.palette.ink
                            selectionColor: codeView.Environment.palette.accent
                            selectedTextColor: codeView.Environment.palette.accentInk
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
    }
}
