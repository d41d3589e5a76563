import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings

// The Updates page: under its header, one card with the one row of where this copy stands (its
// title, caption and control from the snapshot). Every button starts the same check; what it leads
// to comes back as the next snapshot.
SettingsPageScroll {
    id: page
    objectName: "updatesSettingsPage"
    property QtObject places: null
    property QtObject live: null
    identity: "updates"

    readonly property QtObject pages: live ? live.devicePages : null
    readonly property QtObject service: live ? live.service : null
    readonly property var row: pages ? pages.updates : ({ title: "", caption: "", control: "none" })
    readonly property bool hasButton: row.control === "checkNow" || row.control === "update" || row.control === "tryAgain"

    ColumnLayout {
        objectName: "updatesStack"
        Layout.fillWidth: true
        spacing: 16

        PageHeader {
            objectName: "updatesHeader"
            Layout.fillWidth: true
            symbol: "arrow.triangle.2.circlepath"
            title: "Updates"
            line: "These settings apply to this device only. Your team never sees them."
            lineSymbol: "laptopcomputer"
        }
        SettingsCard {
            objectName: "updatesCard"
            Layout.fillWidth: true
            SettingsRow {
                objectName: "updatesRow"
                title: page.row.title
                caption: page.row.caption
                // A row leaves out what is hidden, so an empty end takes no room from the title.
                Row {
                    KeyButton {
                        objectName: "updatesButton"
                        visible: page.hasButton
                        prominent: page.row.control === "update"
                        text: page.row.control === "update" ? "Update"
                            : page.row.control === "tryAgain" ? "Try again" : "Check for updates"
                        onClicked: if (page.service) page.service.checkForUpdates()
                    }
                    Spinner {
                        objectName: "updatesSpinner"
                        visible: page.row.control === "spinner"
                    }
                }
            }
        }
    }
}
