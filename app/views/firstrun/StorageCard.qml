import QtQuick
import Pelk.Design
import Pelk.FirstRun

// Where the drives' working files are kept: this computer's disk and the connected disks, each a
// row with its free space and a fill meter (an unusable one under "Can't be used" with why), the
// lines around the choice, and "Use <disk>" (Return). `storage` is the controller's screen value:
// usable and unusable disk lists, selected, thisDevice, recommended, unreadable and the optional
// approvedFor, asking, unplugged and unavailable texts and the offline files found on a disk
// (disk, bytes); a disk has id, name, external, free, total and unusable.
FRCard {
    id: card
    property var storage: ({ usable: [], unusable: [] })
    property FRActions act: null

    function given(v) { return v !== undefined && v !== null }
    readonly property var usable: storage.usable || []
    readonly property var unusable: storage.unusable || []
    readonly property var thisDevice: storage.thisDevice
    readonly property var selected: storage.selected
    readonly property bool unreadable: storage.unreadable === true
    readonly property string thisDeviceName: given(thisDevice) ? thisDevice.name : "this device's disk"
    readonly property var keyDisk: unreadable ? thisDevice : selected
    readonly property bool ready: given(selected) && given(selected.free) && !given(storage.asking)
                                  && !given(storage.unavailable) && !unreadable
    function small(d) { return !given(d.unusable) && given(d.free) && d.free <= 99999999999 }
    function detail(d) {
        if (given(d.unusable)) return d.unusable
        if (!given(d.free)) return "Measuring…"
        const s = FirstRunValues.bytesText(d.free) + " free"
        if (small(d)) return s + ". That won't hold most clips."
        if (d.id === storage.recommended && given(thisDevice) && given(thisDevice.free))
            return "Recommended. It has " + FirstRunValues.bytesText(d.free) + " free and " + thisDevice.name + " has "
                   + FirstRunValues.bytesText(thisDevice.free) + "."
        if (!d.external) return "This device · " + s
        return s
    }

    footnote: "You can change this later in Settings, under Storage."

    component DiskRow: RowButton {
        id: row
        property var disk: ({})
        readonly property bool usableDisk: !card.given(disk.unusable)
        readonly property bool chosen: usableDisk && card.given(card.selected) && card.selected.id === disk.id
        readonly property bool meter: usableDisk && card.given(disk.free) && card.given(disk.total) && disk.total !== 0
        readonly property real fraction: meter ? 1 - disk.free / disk.total : 0
        width: parent ? parent.width : 0
        radius: 12
        selected: chosen
        rest: Environment.palette.quietFill
        lit: false
        hovers: true
        fills: true
        enabled: usableDisk
        padding: 0
        text: disk.name
        HoverHandler { id: rowHover }
        HelpTip {
            text: row.disk.name
            shown: rowHover.hovered
        }
        Accessible.name: disk.name + ", " + card.detail(disk)
        Accessible.selectable: true
        Accessible.selected: chosen
        onClicked: card.act.pick(disk.id)

        contentItem: Item {
            implicitHeight: Math.max(40, info.implicitHeight) + 16
            Row {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Symbol {
                    objectName: "check"
                    anchors.verticalCenter: parent.verticalCenter
                    name: row.chosen ? "checkmark.circle.fill" : "circle"
                    color: row.chosen ? row.Environment.palette.ink : row.Environment.palette.ink4
                    font: Tokens.textStyle("body")
                    opacity: row.usableDisk ? 1 : 0
                }
                Rectangle {
                    objectName: "tile"
                    width: 40
                    height: 40
                    radius: 8
                    color: row.Environment.palette.quietFill
                    Symbol {
                        anchors.centerIn: parent
                        name: row.disk.external ? "externaldrive" : "internaldrive"
                        color: row.Environment.palette.ink2
                        font: Tokens.textStyle("title3")
                    }
                }
                Column {
                    id: info
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.width - 12 - 24 - 12 - 40 - 12 - (row.meter ? 96 + 8 : 8) - 12
                    Text {
                        objectName: "diskName"
                        width: parent.width
                        text: row.disk.name
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font.family: Tokens.textStyle("body").family
                        font.pixelSize: Tokens.textStyle("body").pixelSize
                        font.weight: Font.Medium
                        color: row.Environment.palette.ink
                    }
                    Text {
                        objectName: "diskDetail"
                        width: parent.width
                        text: card.detail(row.disk)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font: Tokens.textStyle("callout")
                        color: card.small(row.disk) ? row.Environment.palette.signalWarning : row.Environment.palette.ink3
                    }
                }
            }
            MeterBar {
                objectName: "meter"
                visible: row.meter
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 96
                barWidth: 96
                fraction: row.fraction
                tint: row.fraction > 0.9 ? row.Environment.palette.signalWarning : row.Environment.palette.ink3
                live: false
                Accessible.name: Math.trunc(row.fraction * 100) + " percent full"
            }
        }
    }

    FRLine {
        objectName: "approvedFor"
        visible: card.given(card.storage.approvedFor)
        text: visible ? "You're in. This device is approved for " + card.storage.approvedFor + "." : ""
        kind: FRLine.Done
    }
    FRHeading {
        title: "Where should PELK DRIVE keep your working files?"
        lead: "Footage is big. Choosing now means PELK DRIVE never fills a disk you didn't pick."
    }
    FRLine {
        objectName: "unreadable"
        visible: card.unreadable
        text: "We couldn't read your disks. PELK DRIVE will use " + card.thisDeviceName + " for now. "
              + "You can change this later in Settings."
        kind: FRLine.Warn
    }
    Column {
        objectName: "usableDisks"
        visible: !card.unreadable
        width: parent.width
        spacing: 8
        topPadding: 8
        Repeater {
            model: card.usable
            DiskRow { disk: modelData }
        }
    }
    FRLine {
        objectName: "plugIn"
        visible: !card.unreadable && !card.usable.some(d => d.external)
        text: "Plug in an external SSD to see it here."
        kind: FRLine.Quiet
    }
    Column {
        objectName: "unusableDisks"
        visible: !card.unreadable && card.unusable.length > 0
        width: parent.width
        spacing: 8
        topPadding: 4
        SectionLabel { text: "Can't be used" }
        Repeater {
            model: card.unusable
            DiskRow { disk: modelData }
        }
    }
    FRLine {
        objectName: "nearlyFull"
        visible: card.given(card.thisDevice) && card.given(card.thisDevice.free) && card.thisDevice.free <= 19999999999
        text: visible ? card.thisDevice.name
                        + " is nearly full. Files you open will stream and nothing will be kept on it until there's room."
                      : ""
        kind: FRLine.Warn
    }
    FRLine {
        objectName: "asking"
        visible: card.given(card.storage.asking)
        text: visible ? "Allow PELK DRIVE to use " + card.storage.asking + " in the Linux question." : ""
        kind: FRLine.Wait
    }
    FRLine {
        objectName: "unplugged"
        visible: card.given(card.storage.unplugged)
        text: visible ? card.storage.unplugged + " isn't connected, so PELK DRIVE picked " + card.thisDeviceName
                        + " again." : ""
        kind: FRLine.Warn
    }
    // Offline files found on a disk, offered for reuse.
    Rectangle {
        objectName: "offlineFiles"
        visible: card.given(card.storage.offlineFiles)
        width: parent ? parent.width : 0
        implicitHeight: offerColumn.implicitHeight + 24
        height: implicitHeight
        radius: 12
        color: Environment.palette.quietFill
        Column {
            id: offerColumn
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 8
            FRLine {
                objectName: "offlineFilesLine"
                width: parent.width
                text: card.given(card.storage.offlineFiles)
                      ? "Use the offline files on " + card.storage.offlineFiles.disk + " ("
                        + FirstRunValues.bytesText(card.storage.offlineFiles.bytes) + ")? Nothing downloads again."
                      : ""
                kind: FRLine.Quiet
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                KeyButton {
                    objectName: "offlineNotNow"
                    text: "Not now"
                    Accessible.name: text
                    onClicked: card.act.useOfflineFiles(false)
                }
                KeyButton {
                    objectName: "offlineUse"
                    text: "Use them"
                    Accessible.name: text
                    onClicked: card.act.useOfflineFiles(true)
                }
            }
        }
    }
    FRLine {
        objectName: "externalNote"
        visible: card.given(card.selected) && card.selected.external === true
        text: visible ? "Saves wait on this device's own disk until they upload, whichever disk you pick. "
                        + "Unplugging " + card.selected.name + " never loses a save." : ""
        kind: FRLine.Quiet
    }
    FRLine {
        objectName: "unavailable"
        visible: card.given(card.storage.unavailable)
        text: visible ? card.storage.unavailable : ""
        kind: FRLine.Warn
    }

    keys: FRKeys {
        FRKey {
            id: use
            objectName: "primaryKey"
            text: card.given(card.keyDisk) ? "Use " + card.keyDisk.name : "Use this disk"
            enabled: card.unreadable ? card.given(card.thisDevice) : card.ready
            onClicked: card.act.useDisk()
            readonly property string tooltip: card.ready ? "" : card.given(card.storage.asking) ? "Waiting for Linux"
                                                                                              : "Measuring the disk"
            HoverHandler { id: useHover; enabled: true }
            HelpTip {
                objectName: "tip"
                text: use.tooltip
                shown: useHover.hovered
            }
        }
    }
}
