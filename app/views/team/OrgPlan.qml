import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.Team

// The Plan tab once the organization has loaded, 24 between its parts: the plan with "Open
// billing", the hand-over of ownership ("Transfer…", or the row that asks for an Admin first), and
// the billing request's answer. A feature still to come stands disabled behind "Coming soon" with
// its sentence as the tooltip. Everything is the controller's (`controller.view`).
ColumnLayout {
    id: plan
    objectName: "orgPlan"
    property QtObject controller: null
    readonly property var whole: controller ? controller.view : ({})
    readonly property var p: whole.plan || ({})

    spacing: 24

    SettingsCard {
        objectName: "billingCard"
        Layout.fillWidth: true
        title: "Billing"
        SettingsRow {
            title: plan.p.planTitle || ""
            caption: "Plan, invoices and payment are on the web"
            ComingSoonLabel {
                objectName: "billingLabel"
                spacing: 8
                soon: !!plan.p.billingSoon
                KeyButton {
                    objectName: "billingKey"
                    text: "Open billing"
                    enabled: !!plan.p.billingEnabled
                    onClicked: plan.controller.openBilling()
                }
                HoverHandler { id: billingHover }
                HelpTip { text: plan.p.billingHelp || ""; shown: billingHover.hovered && text !== "" }
            }
        }
    }

    SettingsCard {
        objectName: "ownershipCard"
        Layout.fillWidth: true
        title: "Ownership"
        SettingsRow {
            objectName: "transferRow"
            visible: !!plan.p.hasAdmins
            title: "Transfer ownership"
            caption: "You become an Admin. Nobody is sent an email or message."
            ComingSoonLabel {
                objectName: "transferLabel"
                spacing: 8
                soon: !!plan.p.transferSoon
                DangerKeyButton {
                    objectName: "transferKey"
                    text: "Transfer\u2026"
                    enabled: !!plan.p.transferEnabled
                    onClicked: plan.controller.transfer()
                }
                HoverHandler { id: transferHover }
                HelpTip { text: plan.p.transferHelp || ""; shown: transferHover.hovered && text !== "" }
            }
        }
        SettingsRow {
            objectName: "adminFirstRow"
            visible: !plan.p.hasAdmins
            title: "Make someone an Admin first"
            caption: "Ownership moves to an Admin, so the team never depends on one person. Change a role in People."
        }
    }

    NoticeLine {
        objectName: "outcomeLine"
        visible: !!plan.whole.outcome
        Layout.fillWidth: true
        text: plan.whole.outcome ? plan.whole.outcome.text : ""
        tone: plan.whole.outcome ? plan.whole.outcome.tone : "quiet"
    }
}
