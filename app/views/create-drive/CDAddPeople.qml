import QtQuick
import QtQuick.Controls
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings

// Add people now: the team's note while it is read or when nobody else is on it; otherwise a search
// field (from seven people on), the people in a scroll of at most 192 (each a row of its mark, its
// avatar, its name and its role; its e-mail as tooltip; a click toggles it), the levels offered in
// a segmented well, and the level's sentence. `picker` is the journey's; `search` the field's text.
// All of it is off while `locked`.
Column {
    id: picker
    property var picker: ({ state: "reading", people: [], levels: [], sentence: "" })
    property string level: "edit"
    property bool locked: false
    property string search: ""
    signal toggle(string id)
    signal levelPicked(string level)
    signal searched(string text)
    spacing: 8
    enabled: !locked

    readonly property var palette_: Environment.palette

    Text {
        textFormat: Text.PlainText
        text: "Add people now"
        font.family: Tokens.textStyle("callout").family
        font.pixelSize: Tokens.textStyle("callout").pixelSize
        font.weight: Font.DemiBold
        color: picker.palette_.ink2
    }
    Text {
        objectName: "teamNote"
        textFormat: Text.PlainText
        visible: picker.picker.state !== "list"
        width: picker.width
        wrapMode: Text.Wrap
        text: picker.picker.state === "reading"
              ? "Reading the team\u2026 You can also add people after it\u2019s made, on its Access."
              : "Nobody else on the team yet. Owners and Admins can always open it."
        font: Tokens.textStyle("callout")
        color: picker.palette_.ink3
    }
    RoundedField {
        objectName: "search"
        visible: picker.picker.state === "list" && picker.picker.searches === true
        width: picker.width
        implicitHeight: 28
        placeholderText: "Search the team"
        Accessible.name: "Search the team"
        text: picker.search
        onTextEdited: picker.searched(text)
    }
    ScrollView {
        id: scroll
        objectName: "people"
        visible: picker.picker.state === "list"
        width: picker.width
        height: Math.min(192, list.implicitHeight)
        clip: true
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        Column {
            id: list
            width: scroll.width
            Repeater {
                model: picker.picker.people || []
                RowButton {
                    objectName: "person_" + modelData.id
                    width: list.width
                    height: Math.max(28, personRow.implicitHeight)
                    radius: 8
                    selected: modelData.picked
                    Accessible.name: modelData.name
                    Accessible.selected: modelData.picked
                    onClicked: picker.toggle(modelData.id)
                    HelpTip { text: modelData.email; shown: parent.hovered && modelData.email !== "" }
                    Row {
                        id: personRow
                        x: 8
                        width: parent.width - 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        SymbolLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: modelData.picked ? "checkmark.circle.fill" : "circle"
                            text: ""
                            color: modelData.picked ? picker.palette_.ink : picker.palette_.ink3
                            font: Tokens.textStyle("callout")
                        }
                        Avatar {
                            anchors.verticalCenter: parent.verticalCenter
                            name: modelData.name
                            picture: modelData.picture || ""
                            size: 20
                        }
                        CutName {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, personRow.width - 20 - 20 - role.implicitWidth - 40)
                            text: modelData.name
                            font: Tokens.textStyle("callout")
                        }
                    }
                    RoleMark {
                        id: role
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        role: modelData.role
                    }
                }
            }
        }
    }
    onLevelChanged: levelsWell.selection = level
    SegmentWell {
        id: levelsWell
        objectName: "levels"
        visible: picker.picker.state === "list"
        label: "Their access"
        options: picker.picker.levels || []
        selection: picker.level
        onSelectionChanged: if (selection !== picker.level) picker.levelPicked(selection)
    }
    Text {
        objectName: "sentence"
        textFormat: Text.PlainText
        visible: picker.picker.state === "list"
        width: picker.width
        wrapMode: Text.Wrap
        text: picker.picker.sentence || ""
        font: Tokens.textStyle("callout")
        color: picker.palette_.ink3
    }
}
