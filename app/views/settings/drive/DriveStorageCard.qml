import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings
import Pelk.DriveSettings

// A drive's storage card on its On this device tab: where the drive keeps its files on this device
// and how much room it takes there, the storage bar with its legend, a limit of the drive's own in
// place of the shared automatic one, the nearly-full warning, and two ways on while its disk is away.
// Everything it draws and does is its StorageCardModel's; it lays out and binds.
SettingsCard {
    id: card
    objectName: "driveStorageCard"
    property var drive: null
    property QtObject service: null
    readonly property alias model: cardModel
    readonly property var palette_: Environment.palette
    readonly property font title17: {
        const f = Tokens.monospacedDigits(Tokens.font("title"))
        f.weight = Font.DemiBold
        return f
    }

    StorageCardModel {
        id: cardModel
        drive: card.drive
        service: card.service
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 24
        Layout.bottomMargin: 24
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        spacing: 24

        // Where, and how much.
        RowLayout {
            objectName: "topRow"
            Layout.fillWidth: true
            spacing: 16
            DiskIcon {
                objectName: "diskIcon"
                disk: cardModel.disk
                side: 48
                opacity: cardModel.missing ? 0.6 : 1
            }
            // Takes what the figures leave, never more, so its long names elide.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.minimumWidth: 0
                spacing: 4
                Row {
                    id: nameRow
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        objectName: "diskName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth,
                                        Math.max(0, nameRow.width - (diskTag.visible ? diskTag.width + nameRow.spacing : 0)))
                        text: cardModel.diskName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: card.title17
                        color: card.palette_.ink
                    }
                    Tag {
                        id: diskTag
                        objectName: "diskTag"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: cardModel.tag !== ""
                        text: cardModel.tag
                    }
                }
                CutName {
                    objectName: "folderLine"
                    Layout.fillWidth: true
                    text: cardModel.folderLine
                    font: Tokens.textStyle("callout")
                    color: card.palette_.ink3
                }
            }
            // At most half the row, so a long disk name in its lines leaves room for the disk's own.
            ColumnLayout {
                objectName: "figureColumn"
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                Layout.fillWidth: false
                Layout.preferredWidth: Math.min(implicitWidth, Math.floor(card.width / 2))
                Layout.maximumWidth: Math.floor(card.width / 2)
                spacing: 4
                PlaceholderBar {
                    objectName: "figurePlaceholder"
                    Layout.alignment: Qt.AlignRight
                    visible: cardModel.measuring
                    implicitWidth: 96
                }
                Text {
                    objectName: "figure"
                    Layout.alignment: Qt.AlignRight
                    visible: !cardModel.measuring
                    text: cardModel.figure
                    textFormat: Text.PlainText
                    font: {
                        if (cardModel.missing) return card.title17
                        const f = Tokens.monospacedDigits(Tokens.font("display"))
                        f.weight = Font.Light
                        f.letterSpacing = -0.6
                        return f
                    }
                    color: cardModel.missing ? card.palette_.ink3 : card.palette_.ink
                }
                Text {
                    objectName: "figureLine"
                    Layout.alignment: Qt.AlignRight
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideMiddle
                    text: cardModel.figureLine
                    textFormat: Text.PlainText
                    font: Tokens.textStyle("callout")
                    color: card.palette_.ink3
                }
            }
        }

        // The disk away: the notice and its two ways on.
        ColumnLayout {
            objectName: "awayPart"
            Layout.fillWidth: true
            visible: cardModel.missing
            spacing: 12
            NoticeLine {
                objectName: "awayNotice"
                Layout.fillWidth: true
                text: cardModel.awayNotice
                tone: "warning"
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                KeyButton {
                    objectName: "refreshButton"
                    text: "Refresh"
                    onClicked: cardModel.refresh()
                }
                Item { Layout.fillWidth: true; implicitHeight: 1 }
                KeyButton {
                    objectName: "useDefaultButton"
                    text: cardModel.awayButton
                    onClicked: cardModel.useDefaultDisk()
                }
            }
        }

        // The disk here: the warning, the bar and its legend.
        ColumnLayout {
            objectName: "barPart"
            Layout.fillWidth: true
            visible: !cardModel.missing
            spacing: 16
            NoticeLine {
                objectName: "lowNotice"
                Layout.fillWidth: true
                visible: cardModel.lowNotice !== ""
                text: cardModel.lowNotice
                tone: "warning"
                action: "Free up space"
                run: cardModel.freeUpSpace
            }
            StorageBar {
                id: bar
                objectName: "storageBar"
                Layout.fillWidth: true
                model: cardModel.storage
                measuring: cardModel.measuring
                editable: cardModel.editable
                maxGB: cardModel.maxGB
                gb: cardModel.shownLimitGB
                onGbChanged: if (gb !== cardModel.shownLimitGB) cardModel.setGB(gb)
                // A dragged or typed limit is saved only through Save.
                commit: function() {}
                Connections {
                    target: cardModel
                    function onChanged() { bar.gb = Qt.binding(() => cardModel.shownLimitGB) }
                }
            }
            RowLayout {
                objectName: "legendPlaceholders"
                visible: cardModel.measuring
                spacing: 24
                Repeater {
                    model: 4
                    PlaceholderBar { implicitWidth: 96 }
                }
            }
            Text {
                objectName: "nothingYet"
                Layout.fillWidth: true
                visible: !cardModel.measuring && cardModel.nothingYet
                text: cardModel.nothingYetLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Tokens.textStyle("callout")
                color: card.palette_.ink2
            }
            RowLayout {
                objectName: "legend"
                Layout.fillWidth: true
                visible: !cardModel.measuring && !cardModel.nothingYet
                spacing: 24
                Repeater {
                    model: cardModel.legend
                    ColumnLayout {
                        id: figure
                        required property var modelData
                        objectName: "legendFigure"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 4
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.label + ", " + modelData.value + ", " + modelData.detail
                        RowLayout {
                            spacing: 8
                            Rectangle {
                                objectName: "swatch"
                                implicitWidth: 8
                                implicitHeight: 8
                                radius: 2
                                color: figure.modelData.tint === "free" ? Qt.alpha(card.palette_.ink, 0.1)
                                                                        : card.palette_[figure.modelData.tint]
                            }
                            Text {
                                text: figure.modelData.label
                                textFormat: Text.PlainText
                                font: Tokens.textStyle("callout")
                                color: card.palette_.ink2
                                Accessible.ignored: true
                            }
                        }
                        Text {
                            objectName: "legendValue"
                            text: figure.modelData.value
                            textFormat: Text.PlainText
                            font: card.title17
                            color: figure.modelData.warn ? card.palette_.signalWarning : card.palette_.ink
                            Accessible.ignored: true
                        }
                        Text {
                            Layout.fillWidth: true
                            text: figure.modelData.detail
                            textFormat: Text.PlainText
                            // A narrow window gives a figure little room: its detail wraps, nothing is cut.
                            wrapMode: Text.Wrap
                            font: Tokens.textStyle("caption")
                            color: card.palette_.ink3
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "divider"
            Layout.fillWidth: true
            implicitHeight: 1
            color: card.palette_.edge
        }

        // A limit of its own.
        RowLayout {
            objectName: "ownLimitRow"
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 2
                Text {
                    text: "Give this drive its own limit"
                    textFormat: Text.PlainText
                    font: Tokens.textStyle("body")
                    color: card.palette_.ink
                }
                Text {
                    objectName: "limitExplanation"
                    Layout.fillWidth: true
                    text: cardModel.limitExplanation
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Tokens.textStyle("callout")
                    color: card.palette_.ink3
                }
            }
            Item { Layout.minimumWidth: 8; implicitHeight: 1 }
            Text {
                objectName: "shownLimit"
                visible: cardModel.ownOn
                text: cardModel.shownLimit
                textFormat: Text.PlainText
                font: card.title17
                color: card.palette_.ink
            }
            SettingsSwitch {
                id: ownSwitch
                objectName: "ownSwitch"
                label: "Give this drive its own limit"
                enabled: cardModel.switchEnabled
                checked: cardModel.ownOn
                onToggled: {
                    const on = checked
                    checked = Qt.binding(() => cardModel.ownOn)
                    cardModel.setOwn(on)
                }
            }
        }

        RowLayout {
            objectName: "saveRow"
            Layout.fillWidth: true
            visible: cardModel.needsSave
            spacing: 12
            Text {
                objectName: "saveExplanation"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBaseline
                text: cardModel.saveExplanation
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Tokens.textStyle("callout")
                color: card.palette_.ink2
            }
            Item { Layout.minimumWidth: 8; implicitHeight: 1 }
            KeyButton {
                objectName: "cancelButton"
                Layout.alignment: Qt.AlignBaseline
                text: "Cancel"
                enabled: !cardModel.saving
                onClicked: cardModel.cancel()
            }
            KeyButton {
                objectName: "saveButton"
                Layout.alignment: Qt.AlignBaseline
                prominent: true
                text: cardModel.saving ? "Saving\u2026" : "Save"
                enabled: !cardModel.saving
                onClicked: cardModel.save()
            }
        }

        NoticeLine {
            objectName: "cardOutcome"
            Layout.fillWidth: true
            visible: cardModel.outcome !== undefined && cardModel.outcome !== null
            text: visible ? cardModel.outcome.sentence : ""
            tone: cardModel.outcomeTone
        }
    }
}
