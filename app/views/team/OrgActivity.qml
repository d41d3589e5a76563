import QtQuick
import QtQuick.Layouts
import Pelk.Settings

// The Activity tab once the organization has loaded: one card of the log's rows ({id, title,
// caption, divider}), or the one row that says the log arrives later or that nothing has happened.
SettingsCard {
    id: activity
    objectName: "orgActivity"
    property var rows: []
    title: "Activity"
    Repeater {
        model: activity.rows
        SettingsRow {
            required property var modelData
            objectName: "activityRow"
            title: modelData.title
            caption: modelData.caption
            divider: modelData.divider
        }
    }
}
