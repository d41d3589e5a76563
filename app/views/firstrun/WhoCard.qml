import QtQuick
import Pelk.Design
import Pelk.FirstRun
import Pelk.Account

// Whom a new organisation is for: the wordmark and "Who is this for?" over two choice cards side
// by side, "Just me" and "A studio or business", each with its symbol on a key cap, its detail and
// a check in its corner; "Continue" (Return), off with its reason until a kind is chosen. Escape
// cancels the founding. `kind` is the account model's DraftKind (NoKind until one is chosen).
FRCard {
    id: card
    property int kind: AccountModel.NoKind
    property FRActions act: null
    readonly property bool chosen: kind !== AccountModel.NoKind

    escapeAction: function() { card.act.cancel() }

    component Option: RowButton {
        id: option
        property int optionKind
        property string symbolName
        readonly property string title: FirstRunValues.kindTitle(optionKind)
        radius: 12
        selected: card.kind === optionKind
        rest: Environment.palette.quietFill
        lit: false
        hovers: true
        fills: true
        text: title
        padding: 0
        Accessible.name: title
        Accessible.selectable: true
        Accessible.selected: selected
        onClicked: card.act.choose(optionKind)

        contentItem: Item {
            implicitWidth: stackCol.implicitWidth + 32
            implicitHeight: stackCol.implicitHeight + 40
            Column {
                id: stackCol
                x: 16
                y: 24
                width: parent.width - 32
                spacing: 8
                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 40
                    height: 44
                    SatinKey {
                        width: 40
                        height: 40
                        radius: 10
                    }
                    Symbol {
                        objectName: "kindSymbol"
                        x: (40 - width) / 2
                        y: (40 - height) / 2
                        name: option.symbolName
                        color: option.selected ? option.Environment.palette.ink : option.Environment.palette.ink2
                        font.family: Tokens.textStyle("title2").family
                        font.pixelSize: Tokens.textStyle("title2").pixelSize
                        font.weight: Font.Light
                    }
                }
                Text {
                    objectName: "optionTitle"
                    width: parent.width
                    text: option.title
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.family: Tokens.textStyle("body").family
                    font.pixelSize: Tokens.textStyle("body").pixelSize
                    font.weight: Font.Medium
                    color: option.Environment.palette.ink
                }
                Text {
                    objectName: "optionDetail"
                    width: parent.width
                    text: FirstRunValues.kindDetail(option.optionKind)
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font: Tokens.textStyle("callout")
                    color: option.Environment.palette.ink3
                }
            }
            Symbol {
                objectName: "check"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                name: option.selected ? "checkmark.circle.fill" : "circle"
                color: option.selected ? option.Environment.palette.ink : option.Environment.palette.ink4
                font: Tokens.textStyle("body")
            }
        }
        Rectangle {
            objectName: "border"
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: option.selected ? option.Environment.palette.ink3 : option.Environment.palette.edge
        }
    }

    FRHeading {
        mark: Wordmark.Drive
        lead: "Who is this for?"
    }
    Item {
        objectName: "options"
        height: optionsRow.height + 8
        Row {
            id: optionsRow
            y: 8
            width: parent.width
            spacing: 12
            height: Math.max(personal.implicitHeight, business.implicitHeight)
            Option {
                id: personal
                objectName: "personal"
                optionKind: AccountModel.Personal
                symbolName: "person"
                width: (optionsRow.width - 12) / 2
                height: optionsRow.height
            }
            Option {
                id: business
                objectName: "business"
                optionKind: AccountModel.Business
                symbolName: "building.2"
                width: (optionsRow.width - 12) / 2
                height: optionsRow.height
            }
        }
    }

    keys: FRKeys {
        FRKey {
            id: next
            objectName: "primaryKey"
            text: "Continue"
            enabled: card.chosen
            onClicked: card.act.next()
            readonly property string tooltip: card.chosen ? "" : "Choose who this is for first"
            HoverHandler { id: nextHover; enabled: true }
            HelpTip {
                objectName: "tip"
                text: next.tooltip
                shown: nextHover.hovered
            }
        }
    }
}
