import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.DriveSettings

// The folders a drive keeps offline on this device, as its snapshot's `state` tells them: three
// placeholder rows while loading, the sentence of a list that cannot be had or failed (with "Try
// again"), the sentence of an empty list, or the count and total over the rows, with a filter
// from 9 folders on. Each row frees up space when its folder waits for room, and removes the
// folder after the confirmation host asked. From 7 visible rows on the rows scroll in 288. The
// hint is always there; the answer of the last removal under it. Everything it draws and does is
// its KeptOfflineModel's; it lays out and binds.
Item {
    id: list
    objectName: "keptOfflineList"
    property var state
    property string drive
    property QtObject service: null
    property alias filter: listModel.filter
    property QtObject host: ViewEnvironment.confirmHost
    readonly property alias model: listModel
    readonly property var palette_: Environment.palette

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight + 16

    KeptOfflineModel {
        id: listModel
        state: list.state
        drive: list.drive
        service: list.service
        host: list.host
    }

    ColumnLayout {
        id: column
        y: 8
        width: list.width
        spacing: 8

        // Loading.
        ColumnLayout {
            objectName: "keptLoading"
            Layout.fillWidth: true
            visible: listModel.kind === "loading"
            spacing: 0
            Repeater {
                model: 3
                delegate: SettingsRow {
                    required property int index
                    objectName: "placeholderRow" + index
                    title: " "
                    divider: index < 2
                    PlaceholderBar { objectName: "placeholderBar"; implicitWidth: 96 }
                }
            }
        }

        NoticeLine {
            objectName: "keptUnavailable"
            Layout.fillWidth: true
            visible: listModel.kind === "unavailable"
            text: visible ? listModel.sentence : ""
            tone: "quiet"
        }
        NoticeLine {
            objectName: "keptFailed"
            Layout.fillWidth: true
            visible: listModel.kind === "failed"
            text: visible ? listModel.sentence : ""
            tone: "warning"
            action: "Try again"
            run: function() { listModel.tryAgain() }
        }
        Text {
            objectName: "keptEmpty"
            Layout.fillWidth: true
            visible: listModel.empty
            text: "Nothing is kept offline. Right-click a folder in Files and choose PELK DRIVE \u25B8 Keep offline to have it ready without Wi-Fi."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Tokens.textStyle("callout")
            color: list.palette_.ink2
        }

        // The folders.
        RowLayout {
            objectName: "keptHeader"
            Layout.fillWidth: true
            visible: listModel.kind === "loaded" && !listModel.empty
            spacing: 8
            Text {
                objectName: "keptSummary"
                Layout.alignment: Qt.AlignVCenter
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: listModel.summary
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
                color: list.palette_.ink3
            }
            RoundedField {
                objectName: "keptFilter"
                Layout.alignment: Qt.AlignVCenter
                Layout.fillWidth: true
                Layout.maximumWidth: 192
                visible: listModel.showsFilter
                placeholderText: "Filter"
                Accessible.name: "Filter"
                text: listModel.filter
                onTextEdited: listModel.filter = text
            }
        }
        ListView {
            id: rows
            objectName: "keptRows"
            Layout.fillWidth: true
            Layout.preferredHeight: listModel.scrolls ? 288 : contentHeight
            visible: listModel.kind === "loaded" && !listModel.empty
            clip: listModel.scrolls
            interactive: listModel.scrolls
            boundsBehavior: Flickable.StopAtBounds
            spacing: 0
            model: listModel.rows
            Basic.ScrollBar.vertical: Basic.ScrollBar { policy: listModel.scrolls ? Basic.ScrollBar.AsNeeded : Basic.ScrollBar.AlwaysOff }
            delegate: SettingsRow {
                required property var modelData
                objectName: "keptRow-" + modelData.id
                width: ListView.view.width
                title: modelData.title
                caption: modelData.caption
                divider: modelData.divider
                // In a narrow list the two buttons stand one over the other, so the folder's name
                // and its sentence keep room to be read.
                GridLayout {
                    columns: list.width < 520 ? 1 : 2
                    columnSpacing: 8
                    rowSpacing: 4
                    KeyButton {
                        objectName: "freeUpSpace"
                        Layout.alignment: Qt.AlignRight
                        visible: modelData.waiting
                        text: "Free up space"
                        onClicked: listModel.freeUpSpace()
                    }
                    KeyButton {
                        objectName: "removeFolder"
                        Layout.alignment: Qt.AlignRight
                        text: "Remove from this device"
                        onClicked: listModel.remove(modelData.id)
                    }
                }
            }
        }

        Text {
            objectName: "keptHint"
            Layout.fillWidth: true
            text: "To keep something offline, right-click it in Files and choose PELK DRIVE \u25B8 Keep offline"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Tokens.textStyle("callout")
            color: list.palette_.ink3
        }
        NoticeLine {
            objectName: "keptOutcome"
            Layout.fillWidth: true
            // An answer without words draws no line: its icon alone would say nothing.
            visible: listModel.outcome !== undefined && listModel.outcome !== null && listModel.outcome.sentence !== ""
            text: visible ? listModel.outcome.sentence : ""
            tone: listModel.outcomeTone
        }
    }
}
