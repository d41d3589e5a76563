import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.DeviceSettings

// The Storage page: where this device keeps drive files. Under its header, the storage engine's
// notice when there is a problem, the disk new drives keep their files on (a menu of the listed
// disks, only connected ones choosable), the automatic cache limit on a slider over its stops, each
// drive with a way into its own settings (filtered once there are more than 8), and the answer of
// the last pick or limit. A pick or a limit shows at once and goes back when the service refuses it.
SettingsPageScroll {
    id: page
    objectName: "storageSettingsPage"
    property QtObject places: null
    property QtObject live: null
    identity: "storage"

    readonly property QtObject pages: live ? live.devicePages : null
    readonly property QtObject service: live ? live.service : null
    readonly property var state: pages ? pages.storage : ({ stops: [], disks: [], drives: [], defaultDisk: ({}) })
    readonly property bool diskSoon: !!service && service.soon.indexOf("defaultDisk") >= 0

    // The page's own values.
    property var limit: undefined
    property var outcome: null
    property var picked: undefined
    property string filter: ""
    property var calls: []

    readonly property var stops: state.stops || []
    readonly property var shownDisk: picked !== undefined ? picked : (state.defaultDisk || ({}))
    readonly property real shownLimit: limit !== undefined ? limit : (state.limitGB || 0)
    readonly property real usageFraction: (state.used || 0) / (shownLimit > 0 ? shownLimit * 1e9 : 1)
    // The disk menu's entries: every listed disk by its text, only connected ones choosable.
    readonly property var diskMenuEntries: (state.disks || []).map(disk => ({
        id: disk.name,
        title: disk.text,
        symbol: "",
        shortcut: "",
        destructive: false,
        isDivider: false,
        enabled: disk.connected === true,
        run: function() { page.pickDisk(disk) }
    }))
    readonly property var listedDrives: DevicePageRules.listedDrives(state.drives || [], filter)

    function track(call, answered) {
        calls = calls.concat([call])
        call.finished.connect(function(result) {
            page.calls = page.calls.filter(c => c !== call)
            answered(result)
        })
    }
    function pickDisk(disk) {
        if (!pages) return
        const before = picked
        picked = disk
        track(pages.setDefaultDisk(disk.name), function(result) {
            if (!result.succeeded) page.picked = before
            page.outcome = result
        })
    }
    function moveLimit(value) {
        limit = DevicePageRules.snap(stops, value, state.limitGB || 0)
    }
    // One stop up or down without a drag (an assistive tool's Increase or Decrease), which ends at
    // once as a drag's release does.
    function stepLimit(by) {
        if (stops.length < 2) return
        moveLimit(DevicePageRules.stopIndex(stops, shownLimit) + by)
        commitLimit()
    }
    function commitLimit() {
        if (!service || shownLimit === (state.limitGB || 0)) return
        track(service.setAutomaticLimit(shownLimit), function(result) {
            if (!result.succeeded) page.limit = undefined
            page.outcome = result
        })
    }
    // Only a desktop with nothing to open is told, in the foot notice.
    function freeUpSpace() {
        if (!service) return
        track(service.openSystemSettings("storage"), function(result) {
            if (!result.succeeded) page.outcome = result
        })
    }
    function openDrive(id) {
        if (places && typeof places.openDrive === "function") places.openDrive(id, "device")
    }

    ColumnLayout {
        objectName: "storageStack"
        Layout.fillWidth: true
        spacing: 16

        PageHeader {
            objectName: "storageHeader"
            Layout.fillWidth: true
            symbol: "internaldrive"
            title: "Storage"
            line: "These settings apply to this device only. Your team never sees them."
            lineSymbol: "laptopcomputer"
        }
        NoticeLine {
            objectName: "storageError"
            visible: typeof page.state.error === "string"
            Layout.fillWidth: true
            text: visible ? page.state.error : ""
            tone: "warning"
            action: typeof page.state.takeOver === "string" ? page.state.takeOver : "Try again"
            run: function() {
                if (!page.service) return
                if (typeof page.state.takeOver === "string") page.service.takeOver()
                else page.service.refresh()
            }
        }
        SettingsCard {
            objectName: "diskCard"
            Layout.fillWidth: true
            title: "New drives keep their files on"
            SettingsRow {
                objectName: "diskRow"
                title: DevicePageRules.defaultDiskTitle(page.shownDisk)
                caption: DevicePageRules.defaultDiskCaption(page.shownDisk, page.state.homeDisk || "")
                divider: page.state.someDisksExcluded === true
                Row {
                    spacing: 8
                    Tag {
                        objectName: "diskSoonTag"
                        visible: page.diskSoon
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Coming soon"
                    }
                    KeyButton {
                        id: diskMenuButton
                        objectName: "diskMenu"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.shownDisk.name || ""
                        enabled: page.diskSoon ? false : page.state.measuring !== true
                        Accessible.name: "New drives keep their files on"
                        onClicked: diskMenu.popup(diskMenuButton, 0, diskMenuButton.height + 4)
                        HoverHandler { id: soonHover; enabled: page.diskSoon }
                        ContextMenu {
                            id: diskMenu
                            objectName: "diskMenuEntries"
                            entries: page.diskMenuEntries
                        }
                    }
                    HelpTip {
                        text: "Choosing where new drives keep their files arrives in a later version. Nothing moved."
                        shown: page.diskSoon && soonHover.hovered
                    }
                }
            }
            NoticeLine {
                objectName: "disksExcluded"
                visible: page.state.someDisksExcluded === true
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                text: "Network, read-only and NTFS disks can\u2019t hold offline files"
                tone: "quiet"
            }
        }
        SettingsCard {
            objectName: "limitCard"
            Layout.fillWidth: true
            title: "Automatic cache limit"
            ColumnLayout {
                objectName: "limitColumn"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 8

                Text {
                    objectName: "usageLine"
                    Layout.fillWidth: true
                    text: page.state.measuring ? "Measuring\u2026" : page.usageText
                    textFormat: Text.PlainText
                    font: page.state.measuring ? Tokens.textStyle("callout") : Tokens.monospacedDigits(Tokens.textStyle("callout"))
                    color: page.state.measuring ? page.Environment.palette.ink3 : page.Environment.palette.ink2
                    elide: Text.ElideRight
                }
                MeterBar {
                    objectName: "usageMeter"
                    Layout.fillWidth: true
                    fraction: page.state.measuring ? 0 : page.usageFraction
                    tint: page.state.measuring ? page.Environment.palette.ink4 : page.Environment.palette.residencyOnThisMac
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Basic.Slider {
                        id: slider
                        objectName: "limitSlider"
                        Layout.fillWidth: true
                        from: 0
                        to: DevicePageRules.sliderTop(page.stops)
                        stepSize: 1
                        snapMode: Basic.Slider.SnapAlways
                        value: DevicePageRules.stopIndex(page.stops, page.shownLimit)
                        enabled: page.state.measuring !== true && page.stops.length >= 2 && page.state.limitHeld !== true
                        Accessible.name: "Automatic cache limit"
                        Accessible.description: limitValue.text
                        opacity: enabled ? 1 : 0.45
                        background: Rectangle {
                            objectName: "limitTrack"
                            x: slider.leftPadding
                            y: slider.topPadding + (slider.availableHeight - height) / 2
                            width: slider.availableWidth
                            height: 4
                            radius: 2
                            color: page.Environment.palette.quietFillStrong
                            Rectangle {
                                width: slider.visualPosition * parent.width
                                height: parent.height
                                radius: 2
                                color: page.Environment.palette.ink
                            }
                        }
                        handle: Rectangle {
                            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                            y: slider.topPadding + (slider.availableHeight - height) / 2
                            width: 18
                            height: 18
                            radius: 9
                            color: page.Environment.palette.surfaceRaised
                            border.width: 1
                            border.color: page.Environment.palette.edgeStrong
                            FocusRing { on: slider.visualFocus; radius: 9 }
                        }
                        onMoved: page.moveLimit(value)
                        onPressedChanged: if (!pressed) page.commitLimit()
                        // The control's own Increase and Decrease move its value without a move or a
                        // release, so the page would never hear of the step.
                        Accessible.onIncreaseAction: if (enabled) page.stepLimit(1)
                        Accessible.onDecreaseAction: if (enabled) page.stepLimit(-1)
                    }
                    Text {
                        id: limitValue
                        objectName: "limitValue"
                        Layout.minimumWidth: 48
                        horizontalAlignment: Text.AlignRight
                        text: DevicePageRules.limitText(page.shownLimit)
                        textFormat: Text.PlainText
                        font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
                        color: page.Environment.palette.ink
                    }
                }
                NoticeLine {
                    objectName: "limitHeld"
                    visible: page.state.limitHeld === true
                    Layout.fillWidth: true
                    text: "Free up space to raise the limit"
                    tone: "quiet"
                    action: "Free up space"
                    run: function() { page.freeUpSpace() }
                }
                Text {
                    objectName: "keptNotCounted"
                    Layout.fillWidth: true
                    text: "Files you keep offline aren\u2019t counted here and are never cleared to make room"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Tokens.textStyle("callout")
                    color: page.Environment.palette.ink3
                }
                NoticeLine {
                    objectName: "teamDefaultNote"
                    visible: typeof page.state.teamDefaultNote === "string"
                    Layout.fillWidth: true
                    text: visible ? page.state.teamDefaultNote : ""
                    tone: "quiet"
                }
            }
        }
        SettingsCard {
            objectName: "drivesCard"
            Layout.fillWidth: true
            title: "Each drive"
            SettingsRow {
                objectName: "noDrives"
                visible: (page.state.drives || []).length === 0
                title: "No drives yet. When you get one, it keeps its files here."
            }
            RowLayout {
                objectName: "filterRow"
                visible: (page.state.drives || []).length > 8
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 12
                RoundedField {
                    objectName: "driveFilter"
                    Layout.fillWidth: true
                    placeholderText: "Filter drives"
                    text: page.filter
                    onTextEdited: page.filter = text
                }
                Text {
                    objectName: "driveCount"
                    text: Number((page.state.drives || []).length).toLocaleString(Qt.locale(), "f", 0) + " drives"
                    textFormat: Text.PlainText
                    font: Tokens.monospacedDigits(Tokens.textStyle("callout"))
                    color: page.Environment.palette.ink3
                }
            }
            Repeater {
                model: page.listedDrives
                SettingsRow {
                    required property var modelData
                    required property int index
                    objectName: "drive:" + modelData.id
                    title: modelData.name
                    caption: modelData.caption
                    divider: index < page.listedDrives.length - 1
                    KeyButton {
                        objectName: "changeDrive"
                        text: "Change"
                        onClicked: page.openDrive(modelData.id)
                    }
                }
            }
        }
        NoticeLine {
            objectName: "storageOutcome"
            visible: page.outcome !== null
            Layout.fillWidth: true
            text: page.outcome ? page.outcome.sentence : ""
            tone: page.outcome ? DevicePageRules.outcomeTone(page.outcome) : "quiet"
        }
    }

    readonly property string usageText: DevicePageRules.usageLine(state.used || 0, shownLimit, state.free || 0)
}
