import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.Tray

// The settings place's Support section, a settings page: one leading stack, 16 apart, of the
// page's header ("Support", for this device only), "Show me around" (the window's tour), the
// diagnostics panel over the application's diagnostics, agent, transfers and safeguards, a
// divider, and the badge legend, closed. The panel and the legend keep to a readable width.
SettingsPageScroll {
    id: page
    objectName: "supportPage"
    property QtObject places: null
    property QtObject live: null
    identity: "support"

    ColumnLayout {
        objectName: "supportStack"
        Layout.fillWidth: true
        spacing: 16

        PageHeader {
            objectName: "supportHeader"
            Layout.fillWidth: true
            symbol: "questionmark.circle"
            title: "Support"
            line: "These settings apply to this device only. Your team never sees them."
            lineSymbol: "laptopcomputer"
        }
        KeyButton {
            objectName: "showMeAround"
            text: "Show me around"
            onClicked: if (page.places) page.places.showMeAround()
        }
        Loader {
            objectName: "diagnosticsSlot"
            active: !!page.live && page.live.diagnostics !== null
            visible: active
            Layout.fillWidth: true
            Layout.maximumWidth: 560
            sourceComponent: DiagnosticsPanel {
                diagnostics: page.live.diagnostics
                agent: page.live.agent
                transfers: page.live.transfers
                safeguards: page.live.safeguards
                askingReconnect: false
            }
        }
        Rectangle {
            objectName: "supportDivider"
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: page.Environment.palette.edge
        }
        BadgeLegend {
            objectName: "badgeLegend"
            Layout.fillWidth: true
            Layout.maximumWidth: 560
            open: false
        }
    }
}
