import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings
import Pelk.Tray

// The devices of the account and of the teams the person runs: a notice row (the model's note,
// quiet, and a small spinner while it works), beneath a note that they could not be loaded for the
// connection what that outage keeps of this device's saves, "Your devices", then a shelf per
// organisation run.
// Everything shown and every question asked comes from the feed over the two shared models.
ColumnLayout {
    id: panel
    required property var devices
    required property var safeguards
    readonly property alias feed: feed

    spacing: 24

    DevicesPanelFeed {
        id: feed
        devices: panel.devices
        safeguards: panel.safeguards
    }

    ColumnLayout {
        objectName: "notices"
        visible: feed.noticeShown
        Layout.fillWidth: true
        spacing: 8
        RowLayout {
            objectName: "noticeRow"
            visible: feed.noticeShown
            Layout.fillWidth: true
            spacing: 8
            NoticeLine {
                objectName: "note"
                visible: feed.note.length > 0
                Layout.fillWidth: true
                text: feed.note
                tone: "quiet"
            }
            Spinner {
                objectName: "spinner"
                visible: feed.working
                side: 16
            }
            Item { Layout.fillWidth: feed.note.length === 0 }
        }
        NoticeLine {
            objectName: "outageNote"
            visible: feed.outageNote.length > 0
            Layout.fillWidth: true
            text: feed.outageNote
            tone: "quiet"
        }
    }

    Repeater {
        model: KeyedList { values: feed.shelves }
        delegate: DeviceShelf {
            id: shelf
            required property var value
            objectName: "shelf:" + value.id
            Layout.fillWidth: true
            title: value.title
            count: value.count
            Repeater {
                model: KeyedList { values: shelf.value.team ? [] : shelf.value.tiles }
                delegate: DeviceRow {
                    required property var value
                    objectName: "tile:" + value.id
                    width: shelf.tileWidth
                    tile: value
                    feed: panel.feed
                }
            }
            Repeater {
                model: KeyedList { values: shelf.value.team ? shelf.value.tiles : [] }
                delegate: TeamDeviceRow {
                    required property var value
                    objectName: "teamTile:" + value.id
                    width: shelf.tileWidth
                    tile: value
                    feed: panel.feed
                }
            }
        }
    }
}
