import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings

// One choice of who can open the drive (`card`: who, title, selected, chooses, soon, known,
// countLine, shown, more, stackLabel, tip): its symbol in a 40 × 40 well, the status mark, the
// title and line, three bullets, and the people who could open it today. A card that may be
// chosen and is not the setting is a button calling `choose` with its `who`.
RowButton {
    id: card
    property var card_: ({})
    property var choose: null
    readonly property bool everyone: card_.who === "everyone"
    readonly property bool acts: !!card_.chooses && !card_.selected
    readonly property var palette_: Environment.palette
    readonly property var bullets: everyone
        ? [["Owners and Admins, Can manage", true], ["Every Member, Can edit", true], ["Guests, only once you add them", false]]
        : [["Owners and Admins, Can manage", true], ["People you add, at the level you give", true], ["Everyone else, no access", false]]

    radius: 12
    rest: palette_.quietFill
    selected: !!card_.selected
    enabled: acts
    opacity: !card_.selected && !card_.chooses ? 0.6 : 1
    implicitHeight: column.implicitHeight + 32
    Accessible.name: card_.title + ". " + (everyone ? "Members can edit. Owners and Admins manage. Guests only see what you add them to."
                                                   : "Owners and Admins manage. Everyone else has to be added.")
    Accessible.checked: !!card_.selected
    onClicked: if (acts && typeof choose === "function") choose(card_.who)

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: card.card_.selected ? card.palette_.ink : card.palette_.edge
    }
    HoverHandler { id: hover }
    HelpTip { text: card.card_.tip || ""; shown: hover.hovered }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            Well {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 10
                Symbol { anchors.centerIn: parent; name: card.everyone ? "person.3" : "lock"; font: Tokens.textStyle("title3"); color: card.palette_.ink }
            }
            Item { Layout.fillWidth: true }
            Tag { visible: !!card.card_.soon; text: "Coming soon"; Layout.alignment: Qt.AlignTop }
            Symbol {
                visible: !card.card_.soon
                Layout.alignment: Qt.AlignTop
                name: card.card_.selected ? "checkmark.circle.fill" : "circle"
                font: Tokens.textStyle("title3")
                color: card.card_.selected ? card.palette_.ink : card.palette_.ink4
            }
        }
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                text: card.card_.title || ""
                font.family: Tokens.textStyle("headline").family
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: card.palette_.ink
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: card.everyone ? "Members can edit. Owners and Admins manage. Guests only see what you add them to."
                                    : "Owners and Admins manage. Everyone else has to be added."
                font: Tokens.textStyle("callout")
                color: card.palette_.ink2
            }
        }
        ColumnLayout {
            spacing: 4
            Repeater {
                model: card.bullets
                RowLayout {
                    required property var modelData
                    spacing: 6
                    Symbol { name: parent.modelData[1] ? "checkmark" : "xmark"; font: Tokens.textStyle("callout"); color: parent.modelData[1] ? card.palette_.ink : card.palette_.ink4 }
                    Text { textFormat: Text.PlainText; text: parent.modelData[0]; font: Tokens.textStyle("callout"); color: parent.modelData[1] ? card.palette_.ink2 : card.palette_.ink3 }
                }
            }
        }
        RowLayout {
            spacing: 8
            Layout.minimumHeight: 20
            PlaceholderBar { visible: card.card_.shown === undefined; Layout.preferredWidth: 96 }
            AvatarStack {
                visible: !!card.card_.countLine
                names: card.card_.shown || []
                more: card.card_.more || ""
                label: card.card_.stackLabel || ""
            }
            Text {
                textFormat: Text.PlainText
                visible: !!card.card_.countLine
                text: card.card_.countLine || ""
                font: Tokens.textStyle("callout")
                color: card.palette_.ink3
            }
        }
    }
}
